#pragma once
// File patterns to files: each file pattern is a DOS path with DOS wildcards in its last
// component, relative ones against the DOS current directory. A file pattern that names a
// directory means dir\*.*; no file pattern at all means *.* in the current directory. With
// -r the wildcard also applies in every subdirectory. Regular files and symbolic links are
// taken; a link is taken as a link (its target path), never followed, whatever it names
// (a file, a directory, nothing): nothing outside the tree is read through one. Special
// files (FIFOs, sockets, devices) hold no data to store: they are counted and left out.
//
// The name stored for a file is its path below the file pattern's directory with -p, with
// forward slashes as ZIP wants, and its base name without -p. No directory entries are
// made: PKZIP 2 stores files only, and unzip creates the directories of stored paths.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pkzip/base/exit_codes.h"
#include "pkzip/base/host_files.h"
#include "pkzip/scan/directory_listing.h"
#include "platform/dos_drives.h"

namespace bakrun::pkzip {

// A directory that holds found files. Files keep its index, not its paths: a tree of a
// million files in ten thousand directories then keeps ten thousand copies of each path.
struct FoundDirectory {
  std::string hostPath;
  std::string dosPath;      // for messages
  std::string entryPrefix;  // what the stored names of its files begin with: "" or "a/b/"
  // Among the directories found, the first whose prefix equals this one's: two files have
  // the same stored name when these and their names agree. Names are the host's, compared
  // as they are: "Index.html" and "index.html" are two files, stored as two entries.
  std::uint32_t prefixClass = 0;
  FileIdentity identity;  // as the scan saw it: files are opened through this directory only
};

// A found file: a few dozen bytes, its name kept in the scan's name table.
struct FoundFile {
  std::uint32_t directory = 0;   // index into ScanResult::directories
  std::uint32_t nameOffset = 0;  // into ScanResult::names, where the name ends with a NUL
  std::uint64_t size = 0;        // of a link: the length of its target
  std::time_t mtime = 0;
  // With its directory's device, the file's identity (see ScanResult::IdentityOf).
  std::uint64_t inode = 0;
  std::uint16_t permissions = 0;  // the host's mode bits (rwx for user, group, other)
  bool symlink = false;           // taken as a link: its data is the target path
  bool otherDevice = false;       // a file mounted over its name: ScanResult::otherDevices
  // Neither the file nor a directory on its way from the file pattern's directory has
  // changed since ScanRequest::settledBeforeNs (see there).
  bool settled = false;
};

// A few thousand files are taken before the threads would have started.
inline constexpr std::size_t kFilesTakenInParallel = 8192;

struct ScanRequest {
  std::vector<std::string> filePatterns;
  bool storePaths = false;
  bool recurse = false;
  // The archive itself, when it exists: never stored, even when it lies inside the tree.
  std::optional<FileIdentity> archive;
  // When given, files are marked settled whose change time and those of the directories
  // on their way from the file pattern's (that one left out: its identity is part of the
  // coverage) are before it, all on one device and on a file system that keeps change
  // times. A file moved into the tree with its directory counts as changed, as the move
  // changes that directory.
  std::optional<std::int64_t> settledBeforeNs;
  // From this many files of a tree on, they are taken into the result on every processor;
  // a test sets it to take a tree one way or the other.
  std::size_t filesTakenInParallel = kFilesTakenInParallel;
};

struct ScanResult {
  std::vector<FoundDirectory> directories;
  std::vector<FoundFile> files;  // in archive order: per directory its files, then subdirectories
  std::string names;             // the files' names, each ended by a NUL
  std::unordered_map<std::uint32_t, std::string> linkTargets;  // by file index: few files are links
  // By file index, the device of a file that is not on its directory's (a bind mount).
  std::unordered_map<std::uint32_t, std::uint64_t> otherDevices;
  std::vector<Problem> problems;
  // Special files (FIFOs, sockets, devices) whose names matched, left out.
  std::uint64_t specialFiles = 0;
  // What the scan covered: the file patterns, their directories (path, identity, file
  // system) and the options that select and name files. Two scans with equal coverage
  // take the same files from an unchanged tree.
  std::uint64_t coverage = 0;

  const char* Name(const FoundFile& file) const { return names.c_str() + file.nameOffset; }
  const FoundDirectory& DirectoryOf(const FoundFile& file) const {
    return directories[file.directory];
  }
  FileIdentity IdentityOf(const FoundFile& file, std::size_t fileIndex) const {
    return {file.otherDevice ? otherDevices.at(static_cast<std::uint32_t>(fileIndex))
                             : DirectoryOf(file).identity.device,
            file.inode};
  }
  std::string EntryName(const FoundFile& file) const;
  std::string HostPath(const FoundFile& file) const;
  std::string DosPath(const FoundFile& file) const;  // for messages
  const std::string& LinkTarget(std::size_t fileIndex) const {
    return linkTargets.at(static_cast<std::uint32_t>(fileIndex));
  }
};

// Files named twice (by two file patterns) are taken once. Two different files that would be
// stored under one name (without -p, or by two file patterns) keep the first and report the
// second.
ScanResult ExpandFilePatterns(const platform::DosDrives& drives, const ScanRequest& request);

}  // namespace bakrun::pkzip
