/*
 * Makes a uniquely named directory under the system's temporary path and deletes it with the
 * object; the file helpers take paths relative to it.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace bakrun::testing {

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so afterwards the pattern holds the real name.
  std::string pattern = (fs::temp_directory_path() / "bakrun-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  // A test may have taken the write bit away to see a write refused.
  std::error_code ec;
  // Errors go to `ec` and are ignored, since a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
  fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  return file;
}

// A file that cannot be opened reads as an empty string; Exists tells a missing file from an empty
// one.
std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::Exists(const std::string& relative) const {
  return fs::exists(path_ / relative);
}

}  // namespace bakrun::testing
