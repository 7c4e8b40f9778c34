/*
 * Tests an entry's stated sizes against the archive's length and the largest signed 64-bit number,
 * and words the first limit passed.
 */
#include "pkzip/archive/impossible_sizes.h"

#include <limits>

namespace bakrun::pkzip {

std::optional<std::string> ImpossibleSizes(std::uint64_t size, std::uint64_t compressed,
                                           std::uint64_t archiveSize, std::uint64_t totalSoFar) {
  constexpr std::uint64_t kLargestFile = std::numeric_limits<std::int64_t>::max();
  if (compressed > archiveSize) {
    return "its compressed size (" + std::to_string(compressed) + " bytes) passes the archive's " +
           std::to_string(archiveSize) + " bytes";
  }
  // Compares by subtraction, as totalSoFar + size could wrap around; the first test keeps the
  // subtraction itself from wrapping.
  if (size > kLargestFile || totalSoFar > kLargestFile - size) {
    return "its size (" + std::to_string(size) + " bytes) passes what a file can hold";
  }
  return std::nullopt;
}

}  // namespace bakrun::pkzip
