/*
 * Checks the DOS text helpers on literal strings: wildcard patterns, joined paths, trimmed blanks,
 * last path components and comparison without regard to case. The patterns run from one table, and
 * a failed row prints its pattern and name while the remaining rows still run. No drive or file is
 * involved, so the tests depend on no set-up and no order.
 */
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
      {.pattern = "*.*", .name = "README", .matches = true},  // every name, also without a dot
      {.pattern = "*.*", .name = "a.b.c", .matches = true},
      {.pattern = "*.*", .name = ".hidden", .matches = true},
      {.pattern = "*", .name = "anything.txt", .matches = true},
      {.pattern = "*.cfg", .name = "A.CFG", .matches = true},  // case ignored
      {.pattern = "*.cfg", .name = "weekly", .matches = false},
      {.pattern = "*.cfg", .name = "x.cfg.bak", .matches = false},
      {.pattern = "*.zip", .name = "WORK.zip", .matches = true},
      {.pattern = "?.txt", .name = "a.txt", .matches = true},
      {.pattern = "?.txt", .name = "ab.txt", .matches = false},
      {.pattern = "READ*.*", .name = "README", .matches = true},
      {.pattern = "pkzip.exe", .name = "PKZIP.EXE", .matches = true},
      {.pattern = "pkzip.exe", .name = "pkzip.ex", .matches = false},
      {.pattern = "a*b*c", .name = "aXbYc", .matches = true},
      {.pattern = "a*b*c", .name = "aXbY", .matches = false},
      {.pattern = "", .name = "x", .matches = false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

TEST(DosText, JoinAddsExactlyOneBackslash) {
  EXPECT_EQ(JoinDos("C:\\", "sch.cfg"), "C:\\sch.cfg");
  EXPECT_EQ(JoinDos("C:\\DATA", "sch.cfg"), "C:\\DATA\\sch.cfg");
  EXPECT_EQ(JoinDos("C:\\DATA\\", "bakrun.trk"), "C:\\DATA\\bakrun.trk");
  // An empty directory does not end in a backslash, so one is added here too: the result is the
  // rooted "\x", not the relative "x".
  EXPECT_EQ(JoinDos("", "x"), "\\x");
}

TEST(DosText, TrimAndLastComponent) {
  EXPECT_EQ(TrimSpaces("  C:\\A B  "), "C:\\A B");
  EXPECT_EQ(TrimSpaces("\tx\t"), "\tx\t");  // only spaces are trimmed
  EXPECT_EQ(TrimSpaces("   "), "");
  EXPECT_EQ(LastComponent("C:\\DATA\\WORK"), "WORK");
  // Nothing follows the last backslash of a root, so the component is empty; a text without a
  // backslash is a component as a whole.
  EXPECT_EQ(LastComponent("C:\\"), "");
  EXPECT_EQ(LastComponent("WORK"), "WORK");
  EXPECT_TRUE(EqualsIgnoringCase("C:\\Data", "c:\\DATA"));
  // A text that is only the beginning of the other is not equal to it.
  EXPECT_FALSE(EqualsIgnoringCase("C:\\Data", "C:\\Dat"));
}

}  // namespace
}  // namespace bakrun::platform
