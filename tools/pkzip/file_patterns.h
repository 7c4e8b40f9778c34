#pragma once
// File patterns to files: each file pattern is a DOS path with DOS wildcards in its last
// component, relative ones against the DOS current directory. A file pattern that names a
// directory means dir\*.*; no file pattern at all means *.* in the current directory. With
// -r the wildcard also applies in every subdirectory. Regular files and symbolic links are
// taken; a link is taken as a link (its target path), never followed, whatever it names
// (a file, a directory, nothing): nothing outside the tree is read through one.
//
// The name stored for a file is its path below the file pattern's directory with -p, with
// forward slashes as ZIP wants, and its base name without -p. No directory entries are
// made: PKZIP 2 stores files only, and unzip creates the directories of stored paths.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "host_files.h"
#include "platform/dos_drives.h"

namespace bakrun::pkzip {

struct FoundFile {
  // The host path as a plain string: a std::filesystem::path also keeps each of its
  // components, hundreds of bytes a file on a tree of a million files.
  std::string hostPath;
  std::string dosPath;    // for messages
  std::string entryName;  // as stored in the archive
  HostFileFacts facts;    // of the name itself (a link's own, not its target's)
  std::optional<std::string> linkTarget = std::nullopt;  // a symbolic link: what it holds
};

struct Problem {
  ExitCode code;
  std::string message;
};

struct ScanRequest {
  std::vector<std::string> filePatterns;
  bool storePaths = false;
  bool recurse = false;
  // The archive itself, when it exists: never stored, even when it lies inside the tree.
  std::optional<FileIdentity> archive;
};

struct ScanResult {
  std::vector<FoundFile> files;  // in archive order: per directory its files, then subdirectories
  std::vector<Problem> problems;
};

// Files named twice (by two file patterns) are taken once. Two different files that would be
// stored under one name (letter case ignored) keep the first and report the second.
ScanResult ExpandFilePatterns(const platform::DosDrives& drives, const ScanRequest& request);

}  // namespace bakrun::pkzip
