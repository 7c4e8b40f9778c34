#pragma once
// A temporary directory tree for one test, removed again at its end.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bakrun::session::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bakrun_session_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = std::filesystem::canonical(pattern);
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Path(std::string_view relative) const { return root_ / relative; }

  // Writes a file (making its directories); a name ending in '/' makes a directory.
  void Put(std::string_view relative, std::string_view bytes = {}) const {
    std::filesystem::path path = Path(relative);
    if (!relative.empty() && relative.back() == '/') {
      std::filesystem::create_directories(path);
      return;
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  bool Has(std::string_view relative) const { return std::filesystem::exists(Path(relative)); }

  std::string Read(std::string_view relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Installs a copy of an executable under the given name.
  void PutProgram(std::string_view relative, const std::filesystem::path& program) const {
    std::filesystem::path path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(program, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace bakrun::session::testing
