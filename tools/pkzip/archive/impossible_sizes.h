#pragma once
// Sizes that no entry can have: its compressed data reaches past the archive's end, or its
// size (or the sum of the sizes so far) passes what a file can hold. libzip refuses to copy
// such an entry, and carries its record along as it stands when it copies the others, so
// that an archive written with it is one that -v calls broken. -v names such an entry, and
// an update leaves it out, in the same words.

#include <cstdint>
#include <optional>
#include <string>

namespace bakrun::pkzip {

// Why the sizes are impossible, or nullopt when they are not.
std::optional<std::string> ImpossibleSizes(std::uint64_t size, std::uint64_t compressed,
                                           std::uint64_t archiveSize, std::uint64_t totalSoFar);

}  // namespace bakrun::pkzip
