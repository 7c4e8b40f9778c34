/*
 * Builds zip archives through libzip and then edits their bytes on disk, so that a test can hold
 * an archive whose headers disagree with its data. WriteArchive comes first, since the patching
 * functions read a finished file whole, change it in memory and write it back. The size, method
 * and encryption patches share one header search and differ only in the field they set, while
 * PatchBytes replaces raw bytes wherever they stand. The fixture's methods then run the program on
 * the result and list what it left on disk.
 */
#include "pkunzip_fixture.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace bakrun::testing {
namespace {

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint16_t Word(const std::string& bytes, std::size_t at) {
  // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended; the bytes 34
  // 12 (hex) give 0x1234.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int length) {
  // Overwrites in place and never grows the string: the value 10 with length 4 becomes 0A 00 00
  // 00.
  for (int i = 0; i < length; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Calls `patch` with the offset of every header of the named entry: the local header
// (name at +30) and the central directory record (name at +46).
template <typename Patch>
void PatchHeaders(const fs::path& archive, const std::string& name, Patch patch) {
  std::string bytes = ReadBytes(archive);
  int patched = 0;
  // The bound keeps each fixed header field, and the start of the name, inside the string.
  for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
    bool local = bytes.compare(at, 4, "PK\x03\x04") == 0;
    bool central = bytes.compare(at, 4, "PK\x01\x02") == 0;
    if (!local && !central) continue;
    std::size_t nameAt = at + (local ? 30 : 46);
    std::uint16_t nameLength = Word(bytes, at + (local ? 26 : 28));
    // Signature bytes that turn up by chance in file data are passed over here unless the same
    // name follows them.
    if (nameLength != name.size() || bytes.compare(nameAt, nameLength, name) != 0) continue;
    patch(bytes, at, local);
    ++patched;
  }
  // One local header and one central record make 2. On any other count the assertion returns
  // before the write, so the archive stays as it was.
  ASSERT_EQ(patched, 2) << name;
  WriteBytes(archive, bytes);
}

}  // namespace

void WriteArchive(const fs::path& path, const std::vector<TestEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const TestEntry& entry : entries) {
    // With a last argument of 0 libzip neither copies nor frees the data, so `entries` must live
    // until zip_close reads it.
    zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
    zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(zip);
    auto i = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(zip, i, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    zip_file_set_mtime(zip, i, entry.mtime, 0);
    if (entry.unixMode) {
      // The Unix mode fills the upper 16 bits: 0100644 becomes 0x81A40000.
      zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, *entry.unixMode << 16);
    } else {
      zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_DOS, 0);
    }
  }
  ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

void PatchStatedSize(const fs::path& archive, const std::string& name, std::uint32_t size) {
  PatchHeaders(archive, name, [&](std::string& bytes, std::size_t at, bool local) {
    // The compressed size keeps its true value, so the entry's data can still be found.
    PutLittleEndian(bytes, at + (local ? 22 : 24), size, 4);
  });
}

void PatchMethod(const fs::path& archive, const std::string& name, std::uint16_t method) {
  PatchHeaders(archive, name, [&](std::string& bytes, std::size_t at, bool local) {
    PutLittleEndian(bytes, at + (local ? 8 : 10), method, 2);
  });
}

void PatchEncrypted(const fs::path& archive, const std::string& name) {
  PatchHeaders(archive, name, [&](std::string& bytes, std::size_t at, bool local) {
    bytes[at + (local ? 6 : 8)] |= 1;
  });
}

void PatchBytes(const fs::path& archive, const std::string& from, const std::string& to) {
  // Equal lengths keep the offsets and sizes recorded in the archive valid.
  ASSERT_EQ(from.size(), to.size());
  std::string bytes = ReadBytes(archive);
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
    bytes.replace(at, from.size(), to);
  WriteBytes(archive, bytes);
}

ProgramRun PkunzipTest::Pkunzip(const std::vector<std::string>& words,
                                const fs::path& workingDirectory) const {
  std::vector<std::string> argv{PKUNZIP_EXE};
  argv.insert(argv.end(), words.begin(), words.end());
  return RunProgram({argv, workingDirectory.empty() ? temp.path() : workingDirectory});
}

std::vector<std::string> PkunzipTest::TreeBelow(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!fs::exists(directory, ec)) return names;
  for (auto it = fs::recursive_directory_iterator(directory); it != fs::end(it); ++it) {
    std::string name = it->path().lexically_relative(directory).string();
    // Asked before is_directory, which follows links and would report a link to a directory as a
    // directory.
    if (it->is_symlink()) {
      names.push_back(name + " -> " + fs::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      names.push_back(name + "/");
    } else {
      names.push_back(name);
    }
  }
  // Directory iteration has no fixed order, so expected lists must be written sorted.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace bakrun::testing
