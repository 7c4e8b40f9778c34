/*
 * Positioned reads that fill the caller's buffer whole or fail: short reads go on where they
 * stopped, interrupted ones are repeated, and end of file is a failure. When fstat fails, the size
 * stays 0.
 */
#include "pkzip/archive/descriptor_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace bakrun::pkzip {

DescriptorBytes::DescriptorBytes(int fd, bool owned) : fd_(fd), owned_(owned) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) size_ = static_cast<std::uint64_t>(info.st_size);
}

DescriptorBytes::~DescriptorBytes() {
  if (owned_) ::close(fd_);
}

bool DescriptorBytes::ReadAt(std::uint64_t offset, char* buffer, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd_, buffer + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace bakrun::pkzip
