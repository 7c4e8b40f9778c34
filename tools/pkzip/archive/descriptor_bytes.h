#pragma once
// An archive's bytes through an open descriptor, as the readers of the ZIP layout take them
// (components/central_directory.h): positioned reads, which never move the descriptor's
// offset, so that libzip may read through the same descriptor.

#include <cstdint>

#include "components/central_directory.h"

namespace bakrun::pkzip {

class DescriptorBytes : public components::ArchiveBytes {
 public:
  // With `owned`, the descriptor is closed with this.
  DescriptorBytes(int fd, bool owned);
  ~DescriptorBytes() override;
  DescriptorBytes(const DescriptorBytes&) = delete;
  DescriptorBytes& operator=(const DescriptorBytes&) = delete;
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length) override;

 private:
  int fd_;
  bool owned_;
  std::uint64_t size_ = 0;
};

}  // namespace bakrun::pkzip
