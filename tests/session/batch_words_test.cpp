#include "session/batch_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bakrun::session {
namespace {

struct SplitCase {
  const char* text;
  std::vector<std::string> words;
};

TEST(SplitWords, CutsAtBlanksAndGroupsQuotes) {
  const SplitCase cases[] = {
      {"", {}},
      {" \t ", {}},
      {"a b", {"a", "b"}},
      {"  a \t\t b  ", {"a", "b"}},
      {"-pr C:\\A\\W.zip C:\\A\\*.* ", {"-pr", "C:\\A\\W.zip", "C:\\A\\*.*"}},
      {"\"C:\\My Files\\a b.txt\" x", {"C:\\My Files\\a b.txt", "x"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"\" a", {"", "a"}},
      {"a \"b c", {"a", "b c"}},
      // No shell: these are characters of a word like any other.
      {"a&b e|f >g <h %PATH% ^x;y", {"a&b", "e|f", ">g", "<h", "%PATH%", "^x;y"}},
      {"\"a > b\"", {"a > b"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitWords(c.text), c.words) << c.text;
}

struct LineCase {
  const char* line;
  bool silent;
  const char* command;
  char separator;
  const char* rest;
  const char* text;
};

TEST(ParseCommandLine, FindsTheCommandWordAndKeepsTheRestRaw) {
  const LineCase cases[] = {
      {"ECHO  two  spaces ", false, "ECHO", ' ', " two  spaces ", "ECHO  two  spaces "},
      {"  @  echo off", true, "echo", ' ', "off", "echo off"},
      {"@", true, "", 0, "", ""},
      {"ECHO.", false, "ECHO", '.', "", "ECHO."},
      {"echo.text", false, "echo", '.', "text", "echo.text"},
      {"ECHO:x", false, "ECHO", ':', "x", "ECHO:x"},
      {"ECHOES.BAT", false, "ECHOES.BAT", 0, "", "ECHOES.BAT"},
      {"\"C:\\My Tools\\Z.EXE\" -v \"a b\"", false, "C:\\My Tools\\Z.EXE", ' ', "-v \"a b\"",
       "\"C:\\My Tools\\Z.EXE\" -v \"a b\""},
      {"PAUSE\t", false, "PAUSE", '\t', "", "PAUSE\t"},
  };
  for (const LineCase& c : cases) {
    CommandLine parsed = ParseCommandLine(c.line);
    EXPECT_EQ(parsed.silent, c.silent) << c.line;
    EXPECT_EQ(parsed.command, c.command) << c.line;
    EXPECT_EQ(parsed.separator, c.separator) << c.line;
    EXPECT_EQ(parsed.rest, c.rest) << c.line;
    EXPECT_EQ(parsed.text, c.text) << c.line;
  }
}

}  // namespace
}  // namespace bakrun::session
