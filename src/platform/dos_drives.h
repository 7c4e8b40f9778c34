#pragma once
// The DOS view of the host file system: drive letters mapped onto host directories,
// one current drive and a current directory per drive, and the mapping of DOS paths
// (C:\DATA\WORK) to host paths and back. Drive C: is the host root unless the drive
// table maps it elsewhere; lookups ignore letter case as DOS does (exact match first).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bakrun::platform {

class DosDrives {
 public:
  // Only drive C:, mapped onto the host root; C:\ is the current directory.
  DosDrives();

  // Adds the drives of a drive table file: one "D: /media/usb" a line; blank lines and
  // lines starting with '#' or ';' are skipped. A missing file adds nothing.
  Status LoadDriveTable(const std::filesystem::path& tableFile);

  // Maps (or remaps) a drive letter onto a host directory.
  void MapDrive(char letter, const std::filesystem::path& hostRoot);
  std::vector<char> DriveLetters() const;  // in letter order
  // True when the drive is mapped and its host directory exists.
  bool DriveReady(char letter) const;

  // A full DOS path ("C:\A\B", "C:\" for a root) for a path that may be drive-relative,
  // rooted or relative to the current directory; "." and ".." are resolved and repeated
  // backslashes collapse. Forward slashes count as separators too, as in DOS calls.
  std::string Absolute(std::string_view dosPath) const;

  // The host path of a DOS path. Each component is looked up ignoring case; components
  // that do not exist yet are kept as given. Fails for an unknown drive or one without
  // its host directory ("drive not ready").
  Result<std::filesystem::path> ToHost(std::string_view dosPath) const;

  // The host path that a file written under a DOS path gets: the directories on its way
  // are looked up as ToHost looks them up, the file's own name is kept exactly as given.
  // Host names are case-sensitive: a write of "small.zip" never replaces "SMALL.ZIP", a
  // file of another name, but lands beside it.
  Result<std::filesystem::path> ToHostForWriting(std::string_view dosPath) const;

  // The host path of a DOS path with every component taken as it is spelt, none looked
  // up: the one directory that a record of its exact name means.
  Result<std::filesystem::path> ToHostAsSpelt(std::string_view dosPath) const;

  // True when `spelt`, taken as it is spelt (ToHostAsSpelt), and `dosPath`, looked up as
  // ToHost looks it up, name one existing directory; a link or ".." on the way may spell
  // it otherwise.
  bool SameDirectoryAsSpelt(std::string_view spelt, std::string_view dosPath) const;

  // The full DOS path with each component that ToHost finds spelt as the host spells it
  // ("C:\HOME\ANN" for /home/ann gives "C:\home\ann"); the rest as given.
  std::string HostSpelling(std::string_view dosPath) const;

  // The DOS path of a host path, through the drive whose root holds it most closely.
  std::optional<std::string> ToDos(const std::filesystem::path& hostPath) const;

  char CurrentDrive() const { return currentDrive_; }
  Status SetCurrentDrive(char letter);
  // The current directory of a drive as a full DOS path.
  std::string CurrentDirectory(char letter) const;
  std::string CurrentDirectory() const { return CurrentDirectory(currentDrive_); }
  // Makes an existing directory the current one of its drive; the current drive stays.
  Status SetCurrentDirectory(std::string_view dosPath);

 private:
  std::map<char, std::filesystem::path> roots_;
  std::map<char, std::string> currentDirs_;  // full DOS paths
  char currentDrive_ = 'C';
};

// 'c' -> 'C'; anything that is not a letter gives 0.
char NormalizeDriveLetter(char letter);

}  // namespace bakrun::platform
