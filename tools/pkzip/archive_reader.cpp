/*
 * Turns the directory records of a ZIP archive into ArchivedEntry values and streams an entry's
 * data to a sink while checking it. Open hands the libzip handle to the reader, which keeps it
 * until it is destroyed or moved from. ReadData finds the data by the index that Entries stored
 * and compares it with the size and CRC stored beside it, so an entry belongs to the reader that
 * listed it. Pieces reach the sink before the final checks, so what was received counts only once
 * ReadData returns Ok.
 */
#include "archive_reader.h"

#include <libdeflate.h>

#include <memory>

#include "host_files.h"

namespace bakrun::pkzip {
namespace {

using platform::Result;
using platform::Status;

// The Unix file types of the mode that ZIP's external attributes carry (the format's
// values, whatever the host's).
constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kTypeFile = 0100000;
constexpr std::uint32_t kTypeDirectory = 0040000;
constexpr std::uint32_t kTypeLink = 0120000;
constexpr std::uint32_t kDosDirectoryAttribute = 0x10;

// The evidence is taken in order: a trailing slash in the name beats the Unix mode, and the DOS
// directory bit is asked only when there is no mode. The entry's name and unixMode must be filled
// in before the call.
EntryKind KindOf(const ArchivedEntry& entry, std::uint8_t system, std::uint32_t attributes) {
  if (!entry.name.empty() && entry.name.back() == '/') return EntryKind::Directory;
  if (entry.unixMode) {
    // The mask keeps the top four bits of the 16-bit mode: 0100644 gives 0100000, a file, and
    // 0120777 gives 0120000, a link.
    switch (*entry.unixMode & kTypeMask) {
      case 0:  // permission bits without a type: a file
      case kTypeFile:
        return EntryKind::File;
      case kTypeDirectory:
        return EntryKind::Directory;
      case kTypeLink:
        return EntryKind::SymbolicLink;
      default:
        return EntryKind::Other;
    }
  }
  if (system == ZIP_OPSYS_DOS && (attributes & kDosDirectoryAttribute)) return EntryKind::Directory;
  return EntryKind::File;
}

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // Copied into a string of its own, because the text belongs to the error and may go with
  // zip_error_fini.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

Result<ArchiveReader> ArchiveReader::Open(const std::filesystem::path& hostPath) {
  int error = 0;
  zip_t* zip = zip_open(hostPath.c_str(), ZIP_RDONLY, &error);
  if (zip == nullptr) return Status::Fail(ZipErrorText(error));
  return ArchiveReader(zip);
}

ArchiveReader::~ArchiveReader() {
  // Null after a move, when the new owner discards the handle. Discarding closes the archive
  // without writing to it.
  if (zip_ != nullptr) zip_discard(zip_);
}

std::vector<ArchivedEntry> ArchiveReader::Entries() const {
  std::vector<ArchivedEntry> entries;
  zip_int64_t count = zip_get_num_entries(zip_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    ArchivedEntry entry;
    entry.index = static_cast<zip_uint64_t>(i);
    std::uint8_t system = ZIP_OPSYS_UNIX;
    std::uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip_, entry.index, 0, &system, &attributes) != 0) {
      attributes = 0;
    }
    // DOS archives name their files in code page 437 unless they say UTF-8; any other
    // system's names are its own bytes, as PKZIP.EXE stores them.
    zip_flags_t nameFlags = system == ZIP_OPSYS_DOS ? ZIP_FL_ENC_STRICT : ZIP_FL_ENC_RAW;
    const char* name = zip_get_name(zip_, entry.index, nameFlags);
    zip_stat_t st;
    // A record that cannot be read still gets its place in the list, with `problem` set and size,
    // CRC and kind left at their defaults.
    if (name == nullptr || zip_stat_index(zip_, entry.index, ZIP_FL_ENC_RAW, &st) != 0) {
      entry.name = name ? name : "entry " + std::to_string(i + 1);
      entry.problem = zip_strerror(zip_);
      entries.push_back(std::move(entry));
      continue;
    }
    entry.name = name;
    // libzip flags the fields it could fill in; the others keep their defaults. An unstated size
    // stays 0, so ReadData refuses the first byte of such an entry.
    if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
    if (st.valid & ZIP_STAT_CRC) entry.crc = st.crc;
    if (st.valid & ZIP_STAT_COMP_METHOD) entry.method = st.comp_method;
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
      entry.encrypted = st.encryption_method != ZIP_EM_NONE;
    if (st.valid & ZIP_STAT_MTIME) entry.mtime = st.mtime;
    // The mode lies in the upper 16 bits: 0x81A40000 gives 0x81A4, which is 0100644. A zero upper
    // half counts as no mode at all.
    if (system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) entry.unixMode = attributes >> 16;
    entry.kind = KindOf(entry, system, attributes);
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool ArchiveReader::MethodSupported(int method) {
  return zip_compression_method_supported(method, 0) != 0;
}

Status ArchiveReader::ReadData(const ArchivedEntry& entry, const DataSink& sink) const {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip_, entry.index, 0),
                                                          &zip_fclose);
  if (!file) return Status::Fail(zip_strerror(zip_));
  constexpr std::size_t kPiece = 256 * 1024;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  std::uint64_t total = 0;
  std::uint32_t crc = 0;
  for (;;) {
    // Asked before each piece, so an interrupt waits for at most one read and one call of the
    // sink.
    if (Interrupted()) return Status::Fail("interrupted");
    zip_int64_t n = zip_fread(file.get(), buffer.get(), kPiece);
    if (n < 0) {
      zip_error_t* error = zip_file_get_error(file.get());
      if (zip_error_code_zip(error) == ZIP_ER_CRC) return Status::Fail("CRC error");
      return Status::Fail(zip_error_strerror(error));
    }
    if (n == 0) break;
    auto length = static_cast<std::uint64_t>(n);
    // total never exceeds entry.size, so the subtraction cannot wrap, as a sum of total and length
    // might. With a size of 10 and 8 bytes done, a piece of 3 fails here, before the sink sees it.
    if (length > entry.size - total) {
      return Status::Fail("it holds more data than its stated size of " +
                          std::to_string(entry.size) + " bytes");
    }
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, buffer.get(), length));
    total += length;
    if (Status taken = sink(buffer.get(), length); !taken) return taken;
  }
  // Only too little data can get this far, as the loop has refused any excess. An empty entry
  // arrives with total and crc both 0, and 0 is the CRC-32 of no data.
  if (total != entry.size) {
    return Status::Fail("it holds " + std::to_string(total) + " bytes, not its stated " +
                        std::to_string(entry.size));
  }
  if (crc != entry.crc) return Status::Fail("CRC error");
  return Status::Ok();
}

}  // namespace bakrun::pkzip
