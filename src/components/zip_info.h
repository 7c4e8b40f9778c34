#pragma once
// The ZIP information component: given an archive, it reports the entries of the
// archive's central directory and their properties. A missing file, a file that is not a
// ZIP archive or a broken archive gives zero entries (with LastError set) or an error for
// the one entry concerned; nothing throws. An archive whose central directory is whole
// but whose end is damaged, or one record of which libzip refuses, is read all the same
// (zip_survey.h): DamagedEnd and ItemDamage say what is wrong.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos_drives.h"
#include "platform/status.h"

namespace bakrun::components {

class ZipInfo {
 public:
  explicit ZipInfo(const platform::DosDrives& drives);
  ~ZipInfo();
  ZipInfo(const ZipInfo&) = delete;
  ZipInfo& operator=(const ZipInfo&) = delete;

  // Names the archive (a DOS path) and reads its central directory; from then on the
  // properties describe that archive.
  void SetZipFile(const std::string& dosPath);
  const std::string& ZipFile() const { return zipFile_; }
  // Lets go of the archive and of all it read: afterwards there are no entries.
  void Close();
  // Why the archive could not be read; empty when it was.
  const std::string& LastError() const { return lastError_; }

  // Entries are numbered 0 to ItemCount() - 1.
  int ItemCount() const;
  // The archive's own comment, as stored (of a damaged end: as far as it survives); empty
  // when it has none or none could be read.
  std::string ArchiveComment() const;
  // What is wrong with the archive's end, in words for the user; empty when nothing is.
  std::string DamagedEnd() const;
  // The length the end record states for a comment that is cut short; nullopt otherwise.
  std::optional<std::size_t> StatedCommentLength() const;

  // The stored file name, with any stored path, as bytes.
  platform::Result<std::string> ItemFileName(int index) const;
  // CRC-32 of the uncompressed data.
  platform::Result<std::uint32_t> ItemCRC(int index) const;
  platform::Result<std::uint64_t> ItemCompressed(int index) const;
  platform::Result<std::uint64_t> ItemUncompressed(int index) const;
  // The compression-method code as stored (0 stored, 8 deflated, ...).
  platform::Result<int> ItemMethod(int index) const;
  // The stored DOS date as "YYYY-MM-DD" and time as "HH:MM:SS", fields as stored (a month
  // 0 shows as 00). The first of these calls reads the stored words of every entry once.
  platform::Result<std::string> ItemDate(int index) const;
  platform::Result<std::string> ItemTime(int index) const;
  // The entry's comment; empty when it has none.
  platform::Result<std::string> ItemFileComment(int index) const;
  // Why the entry's record is damaged (its other properties are errors then); empty when
  // it is not.
  std::string ItemDamage(int index) const;

 private:
  struct Archive;
  struct Stat;  // libzip's directory data of one entry

  platform::Status CheckIndex(int index) const;
  platform::Result<Stat> EntryStat(int index) const;
  // The entry's stored DOS date word above its DOS time word.
  platform::Result<std::uint32_t> StoredDosStamp(int index) const;

  const platform::DosDrives& drives_;
  std::string zipFile_;
  std::string lastError_;
  std::unique_ptr<Archive> archive_;
};

}  // namespace bakrun::components
