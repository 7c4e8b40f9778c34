#pragma once
// The archiver script of one backup job ("BAKRUN.bat") and the track line stamped into
// the backed-up directory; the script of a restore, which the same session runs.

#include <ctime>
#include <optional>
#include <string>

#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::backup {

// The archive name of a directory: the text after its last backslash. None when the
// path holds no backslash; empty when it ends with one (a drive root).
std::optional<std::string> ArchiveName(const std::string& directory);

struct ScriptInputs {
  std::string directory;          // D: the directory to archive, no trailing backslash
  std::string programDirectory;   // P: where the archives lie
  std::string archiverDirectory;  // S16: ends with a backslash
  std::string switches;           // W: "-pr" or " "
  bool includeOldArchive = false;
  bool pause = false;
};

// The script's lines. A value holding a space stands inside double quotes, so that the
// session reads it as one word; a value holding a double quote cannot be written safely
// and is refused.
platform::Result<platform::TextLines> BatchScriptLines(const ScriptInputs& inputs);

struct RestoreInputs {
  std::string archive;            // the archive to restore, a full DOS path
  std::string targetDirectory;    // where to, ending with a backslash (as the picker gives it)
  std::string archiverDirectory;  // S16: ends with a backslash; PKUNZIP lies beside PKZIP
  std::string keptList;           // where PKUNZIP lists the files it kept
  bool pause = false;
};

// The script of a restore: PKUNZIP restoring the stored paths below the target, never
// overwriting a file, listing every file it kept, then the optional "Pause". The values
// must stand as one plain word each, as in a backup's script.
platform::Result<platform::TextLines> RestoreScriptLines(const RestoreInputs& inputs);

// "YYYY-MM-DD HH:MM:SS".
std::string TrackLine(const std::tm& when);

}  // namespace bakrun::backup
