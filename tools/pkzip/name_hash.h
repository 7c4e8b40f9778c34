#pragma once
// FNV-1a: cheap, and spread well enough for the open-addressing tables of names and for
// telling two scans apart.

#include <cstddef>
#include <cstdint>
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

// A name's hash with its ASCII letters taken as upper case, as DOS compares names.
inline std::uint64_t UpperCaseHash(std::string_view name, std::uint64_t seed = 0) {
  Fnv1a hash(seed);
  for (char c : name)
    hash.Byte(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  return hash.Value();
}

}  // namespace bakrun::pkzip
