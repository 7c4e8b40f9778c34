#pragma once
// A fresh temporary directory for one test, removed with everything in it at the end.

#include <filesystem>
#include <string>

namespace bakrun::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file (parents created) and returns its host path.
  std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace bakrun::testing
