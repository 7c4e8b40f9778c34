#pragma once
// A temporary directory tree for one test, removed again at its end: the shared
// temporary directory with the few extra ways these tests fill it.

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace bakrun::session::testing {

class TempTree : public bakrun::testing::TempDir {
 public:
  const std::filesystem::path& Root() const { return path(); }
  std::filesystem::path Path(std::string_view relative) const { return path() / relative; }

  // Writes a file (making its directories); a name ending in '/' makes a directory.
  void Put(std::string_view relative, std::string_view bytes = {}) const {
    if (!relative.empty() && relative.back() == '/') {
      std::filesystem::create_directories(Path(relative));
      return;
    }
    Write(std::string(relative), std::string(bytes));
  }

  bool Has(std::string_view relative) const { return Exists(std::string(relative)); }
  std::string Read(std::string_view relative) const { return TempDir::Read(std::string(relative)); }

  // Installs a copy of an executable under the given name.
  void PutProgram(std::string_view relative, const std::filesystem::path& program) const {
    std::filesystem::path path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(program, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
};

}  // namespace bakrun::session::testing
