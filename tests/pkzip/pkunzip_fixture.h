#pragma once
// Runs PKUNZIP.EXE on archives that the tests build with libzip, hostile ones included:
// any name, any Unix mode, and afterwards any stated size or method patched in.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "pkzip_fixture.h"

namespace bakrun::testing {

inline constexpr std::uint32_t kFileMode = 0100000;
inline constexpr std::uint32_t kDirectoryMode = 0040000;
inline constexpr std::uint32_t kLinkMode = 0120000;

struct TestEntry {
  std::string name;
  std::string data;  // a link's target for a link
  std::optional<std::uint32_t> unixMode = kFileMode | 0644;
  std::time_t mtime = 946684800;  // 2000-01-01 00:00:00 UTC
  bool deflate = true;
};

// Writes an archive of the entries, in order, to `path`.
void WriteArchive(const std::filesystem::path& path, const std::vector<TestEntry>& entries);

// Patches the stated uncompressed size, the method or the flags of the entry named `name`, in its
// local header and its central directory record alike.
void PatchStatedSize(const std::filesystem::path& archive, const std::string& name,
                     std::uint32_t size);
void PatchMethod(const std::filesystem::path& archive, const std::string& name,
                 std::uint16_t method);
// Sets the flag bit that says the entry is encrypted (traditional PKWARE encryption).
void PatchEncrypted(const std::filesystem::path& archive, const std::string& name);
// Replaces every occurrence of `from` by `to` (of the same length) in the archive's bytes:
// two entries of one name, which libzip would not write.
void PatchBytes(const std::filesystem::path& archive, const std::string& from,
                const std::string& to);

class PkunzipTest : public PkzipTest {
 protected:
  ProgramRun Pkunzip(const std::vector<std::string>& words,
                     const std::filesystem::path& workingDirectory = {}) const;
  // Files, directories and links below a directory, relative to it; directories end with '/',
  // links show as "name -> target".
  static std::vector<std::string> TreeBelow(const std::filesystem::path& directory);
};

}  // namespace bakrun::testing
