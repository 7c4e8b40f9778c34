/*
 * Reads stored and deflated entries straight from the archive's bytes and hands their data to a
 * sink, checked against the directory's size and CRC. A caller asks CanRead first; Read then has
 * Locate find and verify the local header, and passes the place on to ReadWhole for a small entry
 * or ReadStreamed for a large one. What changes between entries lies in the EntryScratch: the
 * read-ahead window, two buffers and the decompressor. So entries read in file order share reads,
 * and two threads must not use one scratch at once.
 */
#include "pkzip/archive/entry_data.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "pkzip/base/host_files.h"

namespace bakrun::pkzip {
namespace {

using platform::Result;
using platform::Status;

// The fixed part of a local header; the name, the extra field and the data follow it in that
// order.
constexpr std::size_t kLocalHeader = 30;
constexpr char kLocalSignature[] = {'P', 'K', 3, 4};
// Bytes read past the name in the first read, for the local extra field: a whole entry's
// data comes along with its header when its extra field is no longer.
constexpr std::size_t kExtraGuess = 64;
// What a large entry is read and inflated in.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// What is read at once ahead of a small entry, for the entries after it.
constexpr std::size_t kWindow = std::size_t{128} * 1024;
// Buffers kept from entry to entry: as much as small entries need.
constexpr std::size_t kKeptBuffer = std::size_t{1} << 20;

// Goes from the last byte down, since ZIP numbers are little-endian: the bytes 34 12 (hex) give
// 0x1234. At most four bytes fit the result.
std::uint32_t Little(const char* bytes, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t i = length; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

Status MoreThanStated(const StoredEntry& entry) {
  return Status::Fail("it holds more data than its stated size of " + std::to_string(entry.size) +
                      " bytes");
}

Status OtherSize(std::uint64_t held, const StoredEntry& entry) {
  return Status::Fail("it holds " + std::to_string(held) + " bytes, not its stated " +
                      std::to_string(entry.size));
}

Status CutShort() {
  return Status::Fail("its data is cut short");
}

}  // namespace

EntryScratch::EntryScratch() : inflater_(libdeflate_alloc_decompressor()) {}

EntryScratch::~EntryScratch() {
  libdeflate_free_decompressor(inflater_);
}

// Growing frees the old buffer first and copies nothing, so earlier contents and pointers from the
// same `which` are lost.
char* EntryScratch::Room(int which, std::size_t length) {
  Buffer& buffer = buffers_[which];
  if (length > buffer.capacity) {
    buffer.bytes.reset();
    buffer.bytes = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(length, 1));
    buffer.capacity = length;
  }
  return buffer.bytes.get();
}

// The buffers of exactly kPiece that streaming takes are not above the limit and stay; only larger
// ones go.
void EntryScratch::Trim() {
  for (Buffer& buffer : buffers_) {
    if (buffer.capacity <= kKeptBuffer) continue;
    buffer.bytes.reset();
    buffer.capacity = 0;
  }
}

EntryDataReader::EntryDataReader(ReadAt read, std::uint64_t fileSize,
                                 std::vector<std::uint64_t> localHeaders)
    : read_(std::move(read)), fileSize_(fileSize), localHeaders_(std::move(localHeaders)) {}

// Locate indexes localHeaders_ unchecked and relies on the index test here.
bool EntryDataReader::CanRead(const StoredEntry& entry) const {
  return !entry.encrypted && (entry.method == ZIP_CM_STORE || entry.method == ZIP_CM_DEFLATE) &&
         entry.index < localHeaders_.size();
}

// An empty optional means the header is not this entry's; a failed Result means that the archive
// is cut short or unreadable. `along` is how many data bytes to fetch with the header. The data
// pointer in the result lasts only until the window or buffer 0 is filled again.
std::optional<Result<EntryDataReader::Located>> EntryDataReader::Locate(
    const StoredEntry& entry, std::size_t along, EntryScratch& scratch) const {
  const std::uint64_t offset = localHeaders_[entry.index];
  const std::size_t nameLength = entry.name.size();
  // Testing the offset first keeps the subtraction from wrapping. Past this line, the header and
  // the whole name lie within `length`, which the comparisons below need.
  if (offset > fileSize_ || fileSize_ - offset < kLocalHeader + nameLength) return CutShort();
  const std::size_t wanted = kLocalHeader + nameLength + kExtraGuess + along;
  std::size_t length =
      static_cast<std::size_t>(std::min<std::uint64_t>(wanted, fileSize_ - offset));
  const char* header = nullptr;
  EntryScratch::Window& window = scratch.window_;
  if (length <= kWindow) {
    // With a window over bytes 0 to 400, an entry at 300 that needs 250 bytes reaches 550: it
    // begins inside, so up to kWindow bytes are read from 300. An entry at 5000 gets its 250 bytes
    // only.
    if (offset < window.start || offset + length > window.start + window.length) {
      // An entry that begins where the last read ended (or within it) is followed by more
      // of its kind: the window is filled ahead of it. Another is read as it is.
      const bool following =
          window.length > 0 && offset >= window.start && offset - window.start <= window.length;
      const std::size_t ahead =
          following ? static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, fileSize_ - offset))
                    : length;
      if (!window.bytes) window.bytes = std::make_unique_for_overwrite<char[]>(kWindow);
      if (!read_(offset, window.bytes.get(), ahead)) {
        // A failed read may have overwritten part of the window, so its old range must not be
        // matched again.
        window.length = 0;
        return Status::Fail("the archive cannot be read");
      }
      window.start = offset;
      window.length = ahead;
    }
    header = window.bytes.get() + (offset - window.start);
    // Now counts up to the window's end, often more than was asked for, so data already read ahead
    // is found below.
    length = static_cast<std::size_t>(window.start + window.length - offset);
  } else {
    char* room = scratch.Room(0, length);
    if (!read_(offset, room, length)) return Status::Fail("the archive cannot be read");
    header = room;
  }
  // The header must be this entry's: the survey's places are those of the directory that
  // libzip reads, and a name of another entry means they are not.
  if (std::memcmp(header, kLocalSignature, sizeof kLocalSignature) != 0 ||
      Little(header + 26, 2) != nameLength ||
      std::memcmp(header + kLocalHeader, entry.name.data(), nameLength) != 0) {
    return std::nullopt;
  }
  // The extra length comes from the local header, as it may differ from the central record's. For
  // an entry at 1000 with an 8-byte name and 500 data bytes, a read of its own ends at 1602. An
  // extra field of 28 puts the data at 1066 to 1566, already in memory; one of 100 ends it at
  // 1638, and `data` stays null.
  const std::uint64_t dataStart = offset + kLocalHeader + nameLength + Little(header + 28, 2);
  if (dataStart > fileSize_ || fileSize_ - dataStart < entry.compressedSize) return CutShort();
  Located located{dataStart, nullptr};
  if (dataStart + entry.compressedSize <= offset + length)
    located.data = header + (dataStart - offset);
  return located;
}

std::optional<Status> EntryDataReader::Read(const StoredEntry& entry, EntryScratch& scratch,
                                            const DataSink& sink) const {
  const bool whole =
      entry.size <= EntryDataReader::kWholeEntry && entry.compressedSize <= kWholeEntry;
  auto located = Locate(entry, whole ? static_cast<std::size_t>(entry.compressedSize) : 0, scratch);
  if (!located) return std::nullopt;
  if (!*located) return located->status();
  Status read = whole ? ReadWhole(entry, **located, scratch, sink)
                      : ReadStreamed(entry, **located, scratch, sink);
  // Only after the sink has returned, since the bytes it is given lie in the scratch.
  scratch.Trim();
  return read;
}

// The sink is called once, after size and CRC have proved right, and also for an empty entry.
Status EntryDataReader::ReadWhole(const StoredEntry& entry, const Located& at,
                                  EntryScratch& scratch, const DataSink& sink) const {
  const auto compressedSize = static_cast<std::size_t>(entry.compressedSize);
  const auto size = static_cast<std::size_t>(entry.size);
  const char* compressed = at.data;
  if (compressed == nullptr) {
    char* room = scratch.Room(0, compressedSize);
    if (!read_(at.dataStart, room, compressedSize))
      return Status::Fail("the archive cannot be read");
    compressed = room;
  }
  const char* data = compressed;
  if (entry.method == ZIP_CM_STORE) {
    if (compressedSize > size) return MoreThanStated(entry);
    if (compressedSize < size) return OtherSize(compressedSize, entry);
  } else {
    // The output room is exactly the stated size, so data that inflates to more ends in
    // LIBDEFLATE_INSUFFICIENT_SPACE. Because `produced` is passed, too little output counts as
    // success and needs its own test.
    char* out = scratch.Room(1, size);
    std::size_t used = 0, produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        scratch.inflater_, compressed, compressedSize, out, size, &used, &produced);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return MoreThanStated(entry);
    if (result != LIBDEFLATE_SUCCESS) return Status::Fail("its deflated data is damaged");
    if (produced != size) return OtherSize(produced, entry);
    data = out;
  }
  if (libdeflate_crc32(0, data, size) != entry.crc) return Status::Fail("CRC error");
  return sink(data, size);
}

// Pieces reach the sink before the CRC is known, so what it took counts only once this returns Ok.
Status EntryDataReader::ReadStreamed(const StoredEntry& entry, const Located& at,
                                     EntryScratch& scratch, const DataSink& sink) const {
  const bool stored = entry.method == ZIP_CM_STORE;
  z_stream stream{};
  // Negative window bits mean raw deflate, which is how ZIP holds it, without a zlib header.
  if (!stored && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return Status::Fail("out of memory for inflating");
  struct End {
    z_stream* stream;
    ~End() {
      if (stream != nullptr) inflateEnd(stream);
    }
  } end{stored ? nullptr : &stream};
  char* in = scratch.Room(0, kPiece);
  char* out = stored ? in : scratch.Room(1, kPiece);
  std::uint64_t remaining = entry.compressedSize;
  std::uint64_t position = at.dataStart;
  std::uint64_t total = 0;
  std::uint32_t crc = 0;
  bool ended = false;
  // Hands on a piece of the data, once it is known not to pass the stated size.
  auto handOn = [&](const char* bytes, std::size_t length) -> Status {
    // `total` never passes entry.size, so the subtraction cannot wrap. With a size of 100 and 90
    // handed on, a piece of 20 fails here before the sink sees it.
    if (length > entry.size - total) return MoreThanStated(entry);
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, bytes, length));
    total += length;
    return length == 0 ? Status::Ok() : sink(bytes, length);
  };
  while (!ended && remaining > 0) {
    if (Interrupted()) return Status::Fail("interrupted");
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kPiece));
    if (!read_(position, in, length)) return Status::Fail("the archive cannot be read");
    position += length;
    remaining -= length;
    if (stored) {
      if (Status taken = handOn(in, length); !taken) return taken;
      continue;
    }
    stream.next_in = reinterpret_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(length);
    // One piece of input may inflate to many pieces of output, so the output buffer is emptied
    // until the input is used up.
    while (stream.avail_in > 0 && !ended) {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = static_cast<uInt>(kPiece);
      const int status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END)
        ended = true;
      else if (status != Z_OK && status != Z_BUF_ERROR)
        return Status::Fail("its deflated data is damaged");
      if (Status taken = handOn(out, kPiece - stream.avail_out); !taken) return taken;
      // Z_BUF_ERROR means no progress; with input left and a fresh output buffer, another turn
      // would change nothing and the loop would not end.
      if (status == Z_BUF_ERROR && stream.avail_in > 0)
        return Status::Fail("its deflated data is damaged");
    }
  }
  // What inflate still holds once all the data went in.
  while (!stored && !ended) {
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(kPiece);
    const int status = inflate(&stream, Z_FINISH);
    if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END)
      return Status::Fail("its deflated data is damaged");
    if (Status taken = handOn(out, kPiece - stream.avail_out); !taken) return taken;
    if (status == Z_STREAM_END) break;
    // A full output buffer may mean that more is waiting, so the loop goes on; room left over
    // means inflate wants input that does not exist.
    if (stream.avail_out != 0) return Status::Fail("its deflated data is cut short");
  }
  // handOn catches only too much data; too little shows here.
  if (total != entry.size) return OtherSize(total, entry);
  if (crc != entry.crc) return Status::Fail("CRC error");
  return Status::Ok();
}

}  // namespace bakrun::pkzip
