// The tables of names find a file by its name with letter case ignored, as DOS compares
// names: two names must hash alike exactly when they are equal with 'a' to 'z' taken as
// 'A' to 'Z', whatever their other bytes, at any place in the name.

#include "pkzip/scan/name_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace bakrun::pkzip {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

TEST(NameHashTest, NamesHashAlikeExactlyWhenEqualWithLetterCaseIgnored) {
  // 19 bytes: two whole words and a tail, so that every byte goes through both paths.
  const std::string base = "Report-2026_x.TXT~!";
  for (std::size_t at = 0; at < base.size(); ++at) {
    for (int value = 0; value < 256; ++value) {
      const char byte = static_cast<char>(value);
      const char other = static_cast<char>(value ^ 0x20);  // the byte a case change gives
      std::string name = base, upper = base, flipped = base;
      name[at] = byte;
      upper[at] = Upper(byte);
      flipped[at] = other;
      EXPECT_EQ(UpperCaseHash(name), UpperCaseHash(upper)) << "byte " << value << " at " << at;
      const bool sameLetter = Upper(byte) == Upper(other);
      EXPECT_EQ(UpperCaseHash(name) == UpperCaseHash(flipped), sameLetter)
          << "byte " << value << " at " << at;
    }
  }
  // A prefix, a longer name and another seed (the directory's class) hash apart.
  EXPECT_NE(UpperCaseHash("readme"), UpperCaseHash("readme "));
  EXPECT_NE(UpperCaseHash("abcdefgh"), UpperCaseHash("abcdefg"));
  EXPECT_NE(UpperCaseHash("a.txt", 1), UpperCaseHash("a.txt", 2));
  EXPECT_EQ(UpperCaseHash("a.txt", 7), UpperCaseHash("A.TXT", 7));
}

}  // namespace
}  // namespace bakrun::pkzip
