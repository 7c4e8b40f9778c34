#include "backup/batch_script.h"

#include <cstdio>

#include "platform/dos_text.h"

namespace bakrun::backup {

std::optional<std::string> ArchiveName(const std::string& directory) {
  std::size_t slash = directory.rfind('\\');
  if (slash == std::string::npos) return std::nullopt;
  return directory.substr(slash + 1);
}

namespace {

// One word of a script line: quoted when it holds a space or a tab, where the session
// would split it.
std::string Word(const std::string& value) {
  if (value.find_first_of(" \t") == std::string::npos) return value;
  return "\"" + value + "\"";
}

// A value must stand in the script as one plain word: a double quote would end its
// quoting, a line break or other control character would start a command of its own,
// and "*" or "?" would turn the copy and del lines into wildcards over other files.
// Names what would break the word; nullptr for a plain word.
const char* WhatBreaksTheWord(const std::string& value) {
  for (char c : value) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"') return "a double quote";
    if (c == '*' || c == '?') return "a wildcard";
    if (byte < 0x20 || byte == 0x7F) return "a control character";
  }
  return nullptr;
}

}  // namespace

platform::Result<platform::TextLines> BatchScriptLines(const ScriptInputs& in) {
  for (const std::string* value : {&in.directory, &in.programDirectory, &in.archiverDirectory}) {
    if (const char* what = WhatBreaksTheWord(*value)) {
      return platform::Status::Fail("Cannot back up " + in.directory + ": the path " + *value +
                                    " holds " + what);
    }
  }
  const std::string name = ArchiveName(in.directory).value_or("");
  const std::string archive = platform::JoinDos(in.programDirectory, name + ".zip");
  // Backing up the program directory itself, the old archive lies there already: the
  // copy would fail onto itself and the del line would delete the new archive.
  const bool include =
      in.includeOldArchive && !platform::EqualsIgnoringCase(in.directory, in.programDirectory);
  platform::TextLines lines;
  if (include) lines.push_back("copy " + Word(archive) + " " + Word(in.directory));
  lines.push_back(Word(in.archiverDirectory + "PKZIP") + " " + in.switches + " " + Word(archive) +
                  " " + Word(in.directory + "\\*.*") + " ");
  if (include) lines.push_back("del " + Word(in.directory + "\\" + name + ".zip"));
  if (in.pause) lines.push_back("Pause");
  return lines;
}

platform::Result<platform::TextLines> RestoreScriptLines(const RestoreInputs& in) {
  for (const std::string* value :
       {&in.archive, &in.targetDirectory, &in.archiverDirectory, &in.keptList}) {
    if (const char* what = WhatBreaksTheWord(*value)) {
      return platform::Status::Fail("Cannot restore " + in.archive + ": the path " + *value +
                                    " holds " + what);
    }
  }
  platform::TextLines lines;
  // The target ends with a backslash, which is how PKUNZIP tells it from a file pattern.
  lines.push_back(Word(in.archiverDirectory + "PKUNZIP") + " -d " + Word("-k" + in.keptList) + " " +
                  Word(in.archive) + " " + Word(in.targetDirectory));
  if (in.pause) lines.push_back("Pause");
  return lines;
}

std::string TrackLine(const std::tm& when) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  return text;
}

}  // namespace bakrun::backup
