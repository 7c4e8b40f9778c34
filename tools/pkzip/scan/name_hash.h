#pragma once
// FNV-1a, to tell two scans apart, and faster hashes for the open-addressing tables of
// names, where only the spread counts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace bakrun::pkzip {

class Fnv1a {
 public:
  explicit Fnv1a(std::uint64_t seed = 0) : hash_(seed ^ 14695981039346656037ull) {}
  void Byte(unsigned char byte) {
    hash_ ^= byte;
    hash_ *= 1099511628211ull;
  }
  void Bytes(const void* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) Byte(static_cast<const unsigned char*>(data)[i]);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_;
};

namespace detail {

// A name hashed eight bytes at a time, as a table of a million names hashes them often;
// `fold` is applied to each word first.
template <typename Fold>
std::uint64_t WordHash(std::string_view name, std::uint64_t seed, Fold fold) {
  auto mix = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 32);
  };
  std::uint64_t hash = mix(seed, name.size());
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + at, 8);
    hash = mix(hash, fold(word));
  }
  if (at < name.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + at, name.size() - at);
    hash = mix(hash, fold(word));
  }
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 32);
}

}  // namespace detail

// A name's hash for the tables that find a name exactly, as the host's names are compared.
inline std::uint64_t NameHash(std::string_view name, std::uint64_t seed = 0) {
  return detail::WordHash(name, seed, [](std::uint64_t word) { return word; });
}

// A name's hash with its ASCII letters taken as upper case, as DOS compares names, for the
// tables that also find a name without regard to letter case: names that differ only in
// case hash alike.
inline std::uint64_t UpperCaseHash(std::string_view name, std::uint64_t seed = 0) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighBits = 0x8080808080808080ull;
  // The bytes 'a' to 'z' of a word less 0x20; other bytes, those from 0x80 on too, as they are.
  return detail::WordHash(name, seed, [](std::uint64_t word) {
    const std::uint64_t low = word & ~kHighBits;
    const std::uint64_t fromA = low + kOnes * (0x80 - 'a');
    const std::uint64_t pastZ = low + kOnes * (0x80 - 'z' - 1);
    return word - (((fromA & ~pastZ & ~word) & kHighBits) >> 2);
  });
}

}  // namespace bakrun::pkzip
