#pragma once
// How a batch line is cut into words. There is no shell here: no variables, no
// redirection, no pipes. "%X%", ">", "<", "|" and "&" are ordinary characters of a word,
// so no text inside a path can ever turn into a command of its own.

#include <string>
#include <string_view>
#include <vector>

namespace bakrun::session {

// Splits at runs of spaces and tabs. Double quotes group (spaces inside them do not
// split) and are removed; "" gives an empty word; an unclosed quote runs to the end.
std::vector<std::string> SplitWords(std::string_view text);

// A line cut into its command word and the text after it.
struct CommandLine {
  bool silent = false;  // the line started with '@': not echoed
  std::string command;  // the first word, quotes removed
  char separator = 0;   // what ended the command word: ' ', '\t', '.', ':' or 0 (end)
  std::string rest;     // the raw text after the command word and its separator
  std::string text;     // the line without '@' and leading blanks, for echoing
};

// Cuts a line. Leading spaces and tabs and one '@' are dropped. "ECHO." and "ECHO:"
// end the command word at the '.' or ':', as DOS reads them.
CommandLine ParseCommandLine(std::string_view line);

}  // namespace bakrun::session
