#pragma once
// The files that a part of a run reads, by their position in it. A list keeps a few bytes
// a file and makes a path only when one is needed: on a tree of a million files the paths
// alone would take more memory than everything else of the run.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pkzip/base/host_files.h"
#include "platform/status.h"

namespace bakrun::pkzip {

class FileList {
 public:
  virtual ~FileList() = default;
  virtual std::size_t Count() const = 0;
  virtual std::uint64_t Size(std::size_t i) const = 0;  // as the scan saw it
  // Opens the file the scan saw, and only that one (see DirectoryCache).
  virtual platform::Result<ReadOnlyFile> Open(std::size_t i, DirectoryCache& cache) const = 0;
  virtual platform::Status CheckReadable(std::size_t i, DirectoryCache& cache) const = 0;
  virtual std::string HostPath(std::size_t i) const = 0;
};

}  // namespace bakrun::pkzip
