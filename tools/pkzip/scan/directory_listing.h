#pragma once
// Lists a tree of directories on several threads. Whichever thread takes a directory reads
// its names, examines each (one stat relative to the directory, a link's target read),
// sorts them and queues its subdirectories for the others. The stats of a wide directory
// are shared out in chunks to whichever threads are idle while its names are still being
// read, so that a directory of many thousand files costs little more than its reading.
// What is found is kept per directory in name order, so that the caller walks the tree in
// the order a scan on one thread would have taken: the result never depends on the threads.
//
// Regular files and symbolic links that match the pattern are listed, links never
// followed; a name holding a backslash is reported instead (DOS reads it as a separator);
// the archive itself is left out, and special files (FIFOs, sockets, devices) are counted.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pkzip/base/exit_codes.h"
#include "pkzip/base/host_files.h"

namespace bakrun::pkzip {

struct Problem {
  ExitCode code;
  std::string message;
};

struct DirectoryListing {
  std::string hostPath;
  std::string dosPath;
  std::string entryPrefix;  // below the listed tree's top: "" or "a/b/"
  // Of a subdirectory: what its parent's listing found at its name. The directory opened
  // by its path must be that one, not another put in its place since, or a link to one.
  std::optional<FileIdentity> seenAs;
  DirectoryFacts facts;

  struct File {
    std::uint32_t nameOffset = 0;  // into names, where the name ends with a NUL
    HostFileFacts facts;
  };
  // In name order, what the directory gave: a file, or a problem met at that name.
  struct Item {
    bool problem = false;
    std::uint32_t index = 0;  // into files or problems
  };
  std::string names;
  std::vector<Item> items;
  std::vector<File> files;
  std::vector<Problem> problems;
  std::unordered_map<std::uint32_t, std::string> linkTargets;  // by index into files
  bool matched = false;  // a name matched the pattern, whether it could be taken or not
  // Names that matched the pattern but are no file, directory or link (FIFOs, sockets,
  // devices): they hold no data to store, and are left out and counted.
  std::uint32_t specialFiles = 0;
  std::vector<std::unique_ptr<DirectoryListing>> subdirectories;  // in name order

  const char* Name(const File& file) const { return names.c_str() + file.nameOffset; }
};

struct ListingRequest {
  std::string pattern;  // DOS wildcards for the names
  bool recurse = false;
  std::optional<FileIdentity> archive;  // never listed
  unsigned threads = 1;
  // Called with each directory's host path before it is opened (tests change the tree there).
  std::function<void(const std::string&)> beforeOpening;
};

// From this many names on, a directory's stats are shared among the threads: at about two
// microseconds a stat (cached), 2048 names keep one thread busy for some 4 ms, far longer
// than waking an idle one takes. Smaller directories are the common case, and in a tree of
// them every thread has directories of its own to list.
inline constexpr std::size_t kNamesExaminedInParallel = 2048;

// A host path and a name in it, with one slash between them.
std::string JoinHostPath(const std::string& directory, std::string_view name);

std::unique_ptr<DirectoryListing> ListTree(const std::string& hostPath, const std::string& dosPath,
                                           const ListingRequest& request);

}  // namespace bakrun::pkzip
