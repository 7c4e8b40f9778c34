/*
 * Locates a ZIP's central directory from the end of the file. FindEndRecords collects candidates
 * from the tail, and the offset of one of them lets ReadZip64End look for a locator just before it
 * and follow that to the wider record. Both read through ArchiveBytes and leave the choice between
 * candidates to the caller.
 */
#include "components/central_directory.h"

namespace bakrun::components {

ArchiveFileBytes::ArchiveFileBytes(const std::filesystem::path& file)
    : in_(file, std::ios::binary) {
  if (!in_) return;
  in_.seekg(0, std::ios::end);
  auto end = in_.tellg();
  if (end > 0) size_ = static_cast<std::uint64_t>(end);
}

bool ArchiveFileBytes::ReadAt(std::uint64_t offset, char* buffer, std::size_t length) {
  // Testing the offset first keeps size_ - offset from wrapping. A file that did not open has size
  // 0, so a read of one byte or more fails here.
  if (offset > size_ || length > size_ - offset) return false;
  // A failed read leaves the stream's fail bit set, and seekg would then not move.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in_.read(buffer, static_cast<std::streamsize>(length)));
}

std::optional<std::vector<EndRecord>> FindEndRecords(ArchiveBytes& file, std::size_t most) {
  const std::uint64_t fileSize = file.Size();
  if (fileSize < kEndRecordSize) return std::nullopt;
  const std::uint64_t tailLength =
      std::min<std::uint64_t>(fileSize, kEndRecordSize + kLongestArchiveComment);
  const std::uint64_t tailStart = fileSize - tailLength;
  std::string tail(static_cast<std::size_t>(tailLength), '\0');
  if (!file.ReadAt(tailStart, tail.data(), tail.size())) return std::nullopt;
  std::vector<EndRecord> found;
  // Starts at the last offset where 22 bytes still fit: a 100-byte tail is tried from 78 down to
  // 0.
  for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0 && found.size() < most;) {
    if (LittleEndian(tail, at, 4) != kEndSignature) continue;
    const std::size_t commentLength = LittleEndian(tail, at + 20, 2);
    const std::size_t commentStart = at + kEndRecordSize;
    EndRecord end;
    end.at = tailStart + at;
    end.place = {LittleEndian(tail, at + 10, 2), LittleEndian(tail, at + 12, 4),
                 LittleEndian(tail, at + 16, 4)};
    end.comment = tail.substr(commentStart, std::min(commentLength, tail.size() - commentStart));
    // False both for a comment cut short and for one with bytes after it.
    end.commentEndsFile = commentStart + commentLength == tail.size();
    found.push_back(std::move(end));
  }
  return found;
}

std::optional<Zip64End> ReadZip64End(ArchiveBytes& file, std::uint64_t endAt) {
  if (endAt < kZip64LocatorSize) return std::nullopt;
  std::string locator(kZip64LocatorSize, '\0');
  if (!file.ReadAt(endAt - kZip64LocatorSize, locator.data(), locator.size()) ||
      LittleEndian(locator, 0, 4) != kZip64LocatorSignature) {
    return std::nullopt;
  }
  const std::uint64_t at = LittleEndian(locator, 8, 8);
  std::string record(kZip64EndRecordSize, '\0');
  // The offset is whatever the locator holds, so the read and the signature must both succeed
  // before the record is used.
  if (!file.ReadAt(at, record.data(), record.size()) ||
      LittleEndian(record, 0, 4) != kZip64EndSignature) {
    return std::nullopt;
  }
  return Zip64End{
      {LittleEndian(record, 32, 8), LittleEndian(record, 40, 8), LittleEndian(record, 48, 8)}, at};
}

}  // namespace bakrun::components
