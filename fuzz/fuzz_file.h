#pragma once
// The readers under fuzzing take a file, as the program gives them one: each input is
// written to one file in a private directory of the fuzzing process, drive C: there.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bakrun::fuzz {

inline const std::filesystem::path& FuzzDirectory() {
  // Never destroyed, so the removal at exit still knows it.
  static const std::filesystem::path* directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "bakrun-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    auto* made = new std::filesystem::path(pattern);
    // Removed at exit; a crash leaves it for the reproduction.
    std::atexit([] { std::filesystem::remove_all(FuzzDirectory()); });
    return made;
  }();
  return *directory;
}

// Writes the input to FuzzDirectory()/name, replacing the last one.
inline void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(FuzzDirectory() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out.flush()) std::abort();
}

// The DOS path of a host path: drive C: is the host root (no drives.cfg beside a fuzzer).
inline std::string Dos(const std::filesystem::path& path) {
  std::string dos = "C:" + path.string();
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace bakrun::fuzz
