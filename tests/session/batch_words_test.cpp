/*
 * Checks how a batch line is taken apart as text, without running anything. SplitWords cuts a text
 * into all its words and drops blanks and quotes, while ParseCommandLine takes off only the first
 * word and hands on what follows as it was written. Both are driven by tables of inputs with their
 * exact results.
 */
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

// A quote starts a word even when nothing is inside it, so "" gives an empty word where blanks
// alone give none. Quotes may also open in the middle of a word: x"y z"w is the single word "xy
// zw". A quote that is never closed reaches to the end of the text.
TEST(SplitWords, CutsAtBlanksAndGroupsQuotes) {
  const SplitCase cases[] = {
      {.text = "", .words = {}},
      {.text = " \t ", .words = {}},
      {.text = "a b", .words = {"a", "b"}},
      {.text = "  a \t\t b  ", .words = {"a", "b"}},
      {.text = "-pr C:\\A\\W.zip C:\\A\\*.* ", .words = {"-pr", "C:\\A\\W.zip", "C:\\A\\*.*"}},
      {.text = "\"C:\\My Files\\a b.txt\" x", .words = {"C:\\My Files\\a b.txt", "x"}},
      {.text = "x\"y z\"w", .words = {"xy zw"}},
      {.text = "\"\" a", .words = {"", "a"}},
      {.text = "a \"b c", .words = {"a", "b c"}},
      // No shell: these are characters of a word like any other.
      {.text = "a&b e|f >g <h %PATH% ^x;y", .words = {"a&b", "e|f", ">g", "<h", "%PATH%", "^x;y"}},
      {.text = "\"a > b\"", .words = {"a > b"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitWords(c.text), c.words) << c.text;
}

struct LineCase {
  const char* line;
  // True when the line began with '@', with or without blanks before it.
  bool silent;
  // Without its quotes, but in the case it was written in.
  const char* command;
  // The one character that ended the command word, or 0 when the word runs to the end of the line.
  char separator;
  // Starts right after the separator. Only that one character is used up: "ECHO  two" leaves "
  // two", with the second blank kept.
  const char* rest;
  // The line without '@' and the blanks around it, with quotes and trailing blanks kept.
  const char* text;
};

// A dot or colon ends the word only right after a plain ECHO: "echo.text" splits, "ECHOES.BAT"
// stays whole.
TEST(ParseCommandLine, FindsTheCommandWordAndKeepsTheRestRaw) {
  const LineCase cases[] = {
      {.line = "ECHO  two  spaces ",
       .silent = false,
       .command = "ECHO",
       .separator = ' ',
       .rest = " two  spaces ",
       .text = "ECHO  two  spaces "},
      {.line = "  @  echo off",
       .silent = true,
       .command = "echo",
       .separator = ' ',
       .rest = "off",
       .text = "echo off"},
      {.line = "@", .silent = true, .command = "", .separator = 0, .rest = "", .text = ""},
      {.line = "ECHO.",
       .silent = false,
       .command = "ECHO",
       .separator = '.',
       .rest = "",
       .text = "ECHO."},
      {.line = "echo.text",
       .silent = false,
       .command = "echo",
       .separator = '.',
       .rest = "text",
       .text = "echo.text"},
      {.line = "ECHO:x",
       .silent = false,
       .command = "ECHO",
       .separator = ':',
       .rest = "x",
       .text = "ECHO:x"},
      {.line = "ECHOES.BAT",
       .silent = false,
       .command = "ECHOES.BAT",
       .separator = 0,
       .rest = "",
       .text = "ECHOES.BAT"},
      {.line = "\"C:\\My Tools\\Z.EXE\" -v \"a b\"",
       .silent = false,
       .command = "C:\\My Tools\\Z.EXE",
       .separator = ' ',
       .rest = "-v \"a b\"",
       .text = "\"C:\\My Tools\\Z.EXE\" -v \"a b\""},
      {.line = "PAUSE\t",
       .silent = false,
       .command = "PAUSE",
       .separator = '\t',
       .rest = "",
       .text = "PAUSE\t"},
      // A quote in the word: no ECHO. shortcut, a program name as any quoted word.
      {.line = "ECH\"O.hello",
       .silent = false,
       .command = "ECHO.hello",
       .separator = 0,
       .rest = "",
       .text = "ECH\"O.hello"},
      {.line = "ECH\"O\".hi there",
       .silent = false,
       .command = "ECHO.hi",
       .separator = ' ',
       .rest = "there",
       .text = "ECH\"O\".hi there"},
      {.line = "\"ECHO\".x",
       .silent = false,
       .command = "ECHO.x",
       .separator = 0,
       .rest = "",
       .text = "\"ECHO\".x"},
      {.line = "ECHO\".x\"",
       .silent = false,
       .command = "ECHO.x",
       .separator = 0,
       .rest = "",
       .text = "ECHO\".x\""},
  };
  // Fields are checked one by one, so a failure names each wrong part of the line.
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
