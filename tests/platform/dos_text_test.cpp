#include "platform/dos_text.h"

#include <gtest/gtest.h>

namespace bakrun::platform {
namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosPattern, MatchesAsDosDoes) {
  const PatternCase cases[] = {
      {"*.*", "README", true},  // every name, also without a dot
      {"*.*", "a.b.c", true},
      {"*.*", ".hidden", true},
      {"*", "anything.txt", true},
      {"*.cfg", "A.CFG", true},  // case ignored
      {"*.cfg", "weekly", false},
      {"*.cfg", "x.cfg.bak", false},
      {"*.zip", "WORK.zip", true},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"READ*.*", "README", true},
      {"pkzip.exe", "PKZIP.EXE", true},
      {"pkzip.exe", "pkzip.ex", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

TEST(DosText, JoinAddsExactlyOneBackslash) {
  EXPECT_EQ(JoinDos("C:\\", "sch.cfg"), "C:\\sch.cfg");
  EXPECT_EQ(JoinDos("C:\\DATA", "sch.cfg"), "C:\\DATA\\sch.cfg");
  EXPECT_EQ(JoinDos("C:\\DATA\\", "bakrun.trk"), "C:\\DATA\\bakrun.trk");
  EXPECT_EQ(JoinDos("", "x"), "\\x");
}

TEST(DosText, TrimAndLastComponent) {
  EXPECT_EQ(TrimSpaces("  C:\\A B  "), "C:\\A B");
  EXPECT_EQ(TrimSpaces("\tx\t"), "\tx\t");  // only spaces are trimmed
  EXPECT_EQ(TrimSpaces("   "), "");
  EXPECT_EQ(LastComponent("C:\\DATA\\WORK"), "WORK");
  EXPECT_EQ(LastComponent("C:\\"), "");
  EXPECT_EQ(LastComponent("WORK"), "WORK");
  EXPECT_TRUE(EqualsIgnoringCase("C:\\Data", "c:\\DATA"));
  EXPECT_FALSE(EqualsIgnoringCase("C:\\Data", "C:\\Dat"));
}

}  // namespace
}  // namespace bakrun::platform
