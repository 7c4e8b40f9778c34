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

}  // namespace

platform::Result<platform::TextLines> BatchScriptLines(const ScriptInputs& in) {
  // A value must stand in the script as one plain word: a double quote would end its
  // quoting, a line break or other control character would start a command of its own,
  // and "*" or "?" would turn the copy and del lines into wildcards over other files.
  for (const std::string* value : {&in.directory, &in.programDirectory, &in.archiverDirectory}) {
    for (char c : *value) {
      unsigned char byte = static_cast<unsigned char>(c);
      const char* what = c == '"'                      ? "a double quote"
                         : c == '*' || c == '?'        ? "a wildcard"
                         : byte < 0x20 || byte == 0x7F ? "a control character"
                                                       : nullptr;
      if (what) {
        return platform::Status::Fail("Cannot back up " + in.directory + ": the path " + *value +
                                      " holds " + what);
      }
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

std::string TrackLine(const std::tm& when) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  return text;
}

}  // namespace bakrun::backup
