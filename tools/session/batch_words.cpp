#include "session/batch_words.h"

#include <cstddef>

#include "platform/dos_text.h"

namespace bakrun::session {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Reads one word from `pos`, leaving `pos` at the character that ended it.
std::string ReadWord(std::string_view text, std::size_t& pos) {
  std::string word;
  bool quoted = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(c)) {
      break;
    } else {
      word += c;
    }
  }
  return word;
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t pos = SkipBlanks(text, 0);
  while (pos < text.size()) {
    words.push_back(ReadWord(text, pos));
    pos = SkipBlanks(text, pos);
  }
  return words;
}

CommandLine ParseCommandLine(std::string_view line) {
  CommandLine parsed;
  std::size_t pos = SkipBlanks(line, 0);
  if (pos < line.size() && line[pos] == '@') {
    parsed.silent = true;
    pos = SkipBlanks(line, pos + 1);
  }
  parsed.text = std::string(line.substr(pos));
  std::size_t start = pos;
  parsed.command = ReadWord(line, pos);
  // DOS ends the word ECHO at a '.' or ':' as well: "ECHO." prints an empty line. Only
  // the five characters as written count: a quote anywhere in them (ECH"O.x) makes the
  // word an ordinary program name, which COMMAND.COM does not find either.
  std::string_view written = line.substr(start);
  if (written.size() > 4 && platform::EqualsIgnoringCase(written.substr(0, 4), "ECHO") &&
      (written[4] == '.' || written[4] == ':')) {
    pos = start + 4;
    parsed.command = std::string(written.substr(0, 4));
  }
  if (pos < line.size()) {
    parsed.separator = line[pos];
    parsed.rest = std::string(line.substr(pos + 1));
  }
  return parsed;
}

}  // namespace bakrun::session
