/*
 * Presents chosen files of a scan as a FileList without copying their facts: it holds only indexes
 * into the scan. A position in the list goes through chosen_ to the scan's file, and from there to
 * its directory, name and identity, which are handed to the DirectoryCache.
 */
#pragma once
// Some of the files a scan found, in the order a run reads them.

#include <cstdint>
#include <vector>

#include "file_list.h"
#include "file_patterns.h"

namespace bakrun::pkzip {

class ScannedFiles : public FileList {
 public:
  explicit ScannedFiles(const ScanResult& scan) : scan_(scan) {}
  // The order of the calls is the order of the list. Indexes are kept in 32 bits, so they must
  // stay below 2^32.
  void Add(std::size_t fileIndex) { chosen_.push_back(static_cast<std::uint32_t>(fileIndex)); }
  void Reserve(std::size_t count) { chosen_.reserve(count); }

  std::size_t Count() const override { return chosen_.size(); }
  std::uint64_t Size(std::size_t i) const override { return File(i).size; }
  platform::Result<ReadOnlyFile> Open(std::size_t i, DirectoryCache& cache) const override {
    const FoundFile& file = File(i);
    const FoundDirectory& directory = scan_.DirectoryOf(file);
    return cache.Open(directory.hostPath, directory.identity, scan_.Name(file), file.identity);
  }
  platform::Status CheckReadable(std::size_t i, DirectoryCache& cache) const override {
    const FoundFile& file = File(i);
    const FoundDirectory& directory = scan_.DirectoryOf(file);
    return cache.CheckReadable(directory.hostPath, directory.identity, scan_.Name(file));
  }
  std::string HostPath(std::size_t i) const override { return scan_.HostPath(File(i)); }

 private:
  // Adding 7 and then 2 makes File(0) the scan's file 7 and File(1) its file 2; i must be below
  // Count(), as nothing checks it.
  const FoundFile& File(std::size_t i) const { return scan_.files[chosen_[i]]; }
  // Held by reference: the scan must outlive this list, and its files must keep their places.
  const ScanResult& scan_;
  std::vector<std::uint32_t> chosen_;
};

}  // namespace bakrun::pkzip
