#pragma once
// Some of the files a scan found, in the order a run reads them.

#include <cstdint>
#include <vector>

#include "pkzip/base/file_list.h"
#include "pkzip/scan/file_patterns.h"

namespace bakrun::pkzip {

class ScannedFiles : public FileList {
 public:
  explicit ScannedFiles(const ScanResult& scan) : scan_(scan) {}
  void Add(std::size_t fileIndex) { chosen_.push_back(static_cast<std::uint32_t>(fileIndex)); }
  void Reserve(std::size_t count) { chosen_.reserve(count); }
  // When every file of the scan was chosen in its order, as for a new archive, the list
  // keeps nothing of its own: four bytes a file fewer.
  void DropIdentitySelection() {
    if (chosen_.size() != scan_.files.size()) return;
    for (std::size_t i = 0; i < chosen_.size(); ++i) {
      if (chosen_[i] != i) return;
    }
    std::vector<std::uint32_t>().swap(chosen_);
    all_ = true;
  }

  std::size_t Count() const override { return all_ ? scan_.files.size() : chosen_.size(); }
  std::uint64_t Size(std::size_t i) const override { return File(i).size; }
  platform::Result<ReadOnlyFile> Open(std::size_t i, DirectoryCache& cache) const override {
    const FoundFile& file = File(i);
    const FoundDirectory& directory = scan_.DirectoryOf(file);
    return cache.Open(directory.hostPath, directory.identity, scan_.Name(file),
                      scan_.IdentityOf(file, ScanIndex(i)));
  }
  platform::Status CheckReadable(std::size_t i, DirectoryCache& cache) const override {
    const FoundFile& file = File(i);
    const FoundDirectory& directory = scan_.DirectoryOf(file);
    return cache.CheckReadable(directory.hostPath, directory.identity, scan_.Name(file));
  }
  std::string HostPath(std::size_t i) const override { return scan_.HostPath(File(i)); }
  // The scan's index of the list's file i.
  std::size_t ScanIndex(std::size_t i) const { return all_ ? i : chosen_[i]; }

 private:
  const FoundFile& File(std::size_t i) const { return scan_.files[ScanIndex(i)]; }
  const ScanResult& scan_;
  std::vector<std::uint32_t> chosen_;
  bool all_ = false;
};

}  // namespace bakrun::pkzip
