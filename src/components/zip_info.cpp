#include "components/zip_info.h"

#include <zip.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "components/zip_info_central_records.h"
#include "components/zip_survey.h"

namespace bakrun::components {

using platform::Result;
using platform::Status;

namespace {

struct ZipDiscard {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

// libzip reports the method found in the WinZip AES extra field for an AES-encrypted
// entry; the record itself stores method 99 (APPNOTE 4.4.5), which is what is shown.
constexpr int kMethodWinZipAes = 99;

int StoredMethod(const zip_stat_t& st) {
  bool aes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
             (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
              st.encryption_method == ZIP_EM_AES_256);
  return aes ? kMethodWinZipAes : st.comp_method;
}

bool SameEntry(const CentralRecord& record, const zip_stat_t& st) {
  constexpr std::uint32_t kInZip64Field = 0xFFFFFFFF;
  return record.crc == st.crc && record.method == StoredMethod(st) &&
         (record.compressedSize == kInZip64Field || record.compressedSize == st.comp_size) &&
         (record.size == kInZip64Field || record.size == st.size);
}

// A DOS stamp is the date word above the time word, as in the record (time at offset 12,
// date at 14, read as one little-endian 32-bit value).
std::uint32_t DosStamp(std::uint16_t date, std::uint16_t time) {
  return std::uint32_t{date} << 16 | time;
}

// The DOS stamp that gives `when` as local time; right except where mktime() could not
// keep the stored fields (a time in a daylight-saving gap, out-of-range fields).
std::uint32_t DosStampFromLocalTime(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80 || local.tm_year > 207) return 0;
  return DosStamp(
      static_cast<std::uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 |
                                 local.tm_mday),
      static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2));
}

}  // namespace

struct ZipInfo::Archive {
  ZipHandle zip;
  std::filesystem::path hostPath;
  int count = 0;
  // The stored date and time of every entry, read on the first question about one: the
  // listing asks only for names and must not pay for a second pass over the directory.
  mutable std::optional<std::vector<std::optional<std::uint32_t>>> stamps;
  // Set when libzip could read the archive only with its end or a record mended.
  std::optional<ZipSurvey> survey;
};

namespace {

// The stored stamps of the central directory libzip read: of the directories the end
// records point at, the one whose records agree with libzip's entries, number by number.
// When none agrees, every entry falls back to its time_t.
std::vector<std::optional<std::uint32_t>> ReadStoredStamps(zip_t* zip,
                                                           const std::filesystem::path& file,
                                                           int count) {
  auto agrees = [&](const std::vector<CentralRecord>& records) {
    for (int i = 0; i < count; ++i) {
      zip_stat_t entry;
      zip_stat_init(&entry);
      if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &entry) != 0 ||
          !SameEntry(records[i], entry))
        return false;
    }
    return true;
  };
  std::vector<std::optional<std::uint32_t>> stamps(count);
  if (auto records = FindCentralDirectory(file, count, agrees)) {
    for (int i = 0; i < count; ++i)
      stamps[i] = DosStamp((*records)[i].dosDate, (*records)[i].dosTime);
  }
  return stamps;
}

// libzip refuses an archive whose end is damaged, or one of whose records it cannot take,
// though the central directory is whole: it is opened again, shown the file mended.
std::pair<ZipHandle, std::optional<ZipSurvey>> OpenMended(const std::filesystem::path& path) {
  auto file = std::make_shared<ArchiveFileBytes>(path);
  ZipSurvey survey = SurveyZip(*file);
  if (!survey.directoryWhole || !survey.Mended()) return {};
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = NewSurveyedSource(file, survey, &error);
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (source != nullptr && zip == nullptr) zip_source_free(source);
  zip_error_fini(&error);
  if (zip == nullptr) return {};
  return {ZipHandle(zip), std::move(survey)};
}

}  // namespace

ZipInfo::ZipInfo(const platform::DosDrives& drives) : drives_(drives) {}
ZipInfo::~ZipInfo() = default;

void ZipInfo::Close() {
  zipFile_.clear();
  lastError_.clear();
  archive_.reset();
}

void ZipInfo::SetZipFile(const std::string& dosPath) {
  zipFile_ = dosPath;
  lastError_.clear();
  archive_.reset();

  auto fail = [&](const std::string& why) { lastError_ = dosPath + ": " + why; };
  auto host = drives_.ToHost(dosPath);
  if (!host) return fail(host.error());

  std::error_code ec;
  auto status = std::filesystem::status(*host, ec);
  if (ec || !std::filesystem::exists(status)) return fail("file not found");
  if (std::filesystem::is_directory(status)) return fail("is a directory");
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
  // libzip opens a zero-length file as an archive without entries; it is no ZIP archive.
  if (std::filesystem::file_size(*host, ec) == 0 && !ec) return fail("not a ZIP archive");

  // Without ZIP_CHECKCONS: two records with the same name are listed, not refused.
  int code = 0;
  ZipHandle zip(zip_open(host->c_str(), ZIP_RDONLY, &code));
  std::optional<ZipSurvey> survey;
  if (!zip) {
    auto mended = OpenMended(*host);
    zip = std::move(mended.first);
    survey = std::move(mended.second);
  }
  if (!zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(why);
  }
  zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
  if (entries < 0) return fail("cannot read the central directory");

  archive_ = std::make_unique<Archive>();
  archive_->zip = std::move(zip);
  archive_->hostPath = *host;
  archive_->survey = std::move(survey);
  // Entry numbers are int; an archive with more entries lists the first INT_MAX.
  archive_->count = entries > INT_MAX ? INT_MAX : static_cast<int>(entries);
}

int ZipInfo::ItemCount() const {
  return archive_ ? archive_->count : 0;
}

std::string ZipInfo::ArchiveComment() const {
  if (!archive_) return {};
  if (archive_->survey && !archive_->survey->damagedEnd.empty())
    return archive_->survey->survivingComment;
  int length = 0;
  const char* comment = zip_get_archive_comment(archive_->zip.get(), &length, ZIP_FL_ENC_RAW);
  return comment && length > 0 ? std::string(comment, static_cast<std::size_t>(length))
                               : std::string();
}

std::string ZipInfo::DamagedEnd() const {
  return archive_ && archive_->survey ? archive_->survey->damagedEnd : std::string();
}

std::optional<std::size_t> ZipInfo::StatedCommentLength() const {
  if (!archive_ || !archive_->survey) return std::nullopt;
  return archive_->survey->statedCommentLength;
}

std::string ZipInfo::ItemDamage(int index) const {
  if (!CheckIndex(index) || !archive_->survey) return {};
  const SurveyedEntry* damaged = archive_->survey->Damaged(static_cast<std::uint64_t>(index));
  return damaged ? damaged->why : std::string();
}

namespace {

Status NoArchive(const std::string& zipFile, const std::string& lastError) {
  if (!lastError.empty()) return Status::Fail(lastError);
  return Status::Fail(zipFile.empty() ? "no archive named" : zipFile + ": no archive open");
}

Status OutOfRange(const std::string& zipFile, int index, int count) {
  return Status::Fail(zipFile + ": entry " + std::to_string(index) + " is out of range (" +
                      std::to_string(count) + " entries)");
}

Status EntryError(const std::string& zipFile, int index, zip_t* zip) {
  return Status::Fail(zipFile + ": entry " + std::to_string(index) + ": " + zip_strerror(zip));
}

// Three numbers split by `separator`, the first `firstWidth` digits wide, the others two.
std::string ThreeFieldText(int firstWidth, char separator, unsigned a, unsigned b, unsigned c) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*u%c%02u%c%02u", firstWidth, a, separator, b, separator, c);
  return text;
}

}  // namespace

struct ZipInfo::Stat {
  zip_stat_t st;
};

Status ZipInfo::CheckIndex(int index) const {
  if (!archive_) return NoArchive(zipFile_, lastError_);
  if (index < 0 || index >= archive_->count) return OutOfRange(zipFile_, index, archive_->count);
  return Status::Ok();
}

Result<ZipInfo::Stat> ZipInfo::EntryStat(int index) const {
  if (auto status = CheckIndex(index); !status) return status;
  if (std::string damage = ItemDamage(index); !damage.empty())
    return Status::Fail(zipFile_ + ": entry " + std::to_string(index) + ": " + damage);
  Stat stat;
  zip_stat_init(&stat.st);
  if (zip_stat_index(archive_->zip.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW,
                     &stat.st) != 0)
    return EntryError(zipFile_, index, archive_->zip.get());
  return stat;
}

Result<std::string> ZipInfo::ItemFileName(int index) const {
  if (auto status = CheckIndex(index); !status) return status;
  const char* name =
      zip_get_name(archive_->zip.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  if (name == nullptr) return EntryError(zipFile_, index, archive_->zip.get());
  return std::string(name);
}

Result<std::uint32_t> ZipInfo::ItemCRC(int index) const {
  auto stat = EntryStat(index);
  if (!stat) return stat.status();
  return stat->st.crc;
}

Result<std::uint64_t> ZipInfo::ItemCompressed(int index) const {
  auto stat = EntryStat(index);
  if (!stat) return stat.status();
  return std::uint64_t{stat->st.comp_size};
}

Result<std::uint64_t> ZipInfo::ItemUncompressed(int index) const {
  auto stat = EntryStat(index);
  if (!stat) return stat.status();
  return std::uint64_t{stat->st.size};
}

Result<int> ZipInfo::ItemMethod(int index) const {
  auto stat = EntryStat(index);
  if (!stat) return stat.status();
  return StoredMethod(stat->st);
}

Result<std::string> ZipInfo::ItemFileComment(int index) const {
  if (auto status = CheckIndex(index); !status) return status;
  zip_uint32_t length = 0;
  const char* comment = zip_file_get_comment(archive_->zip.get(), static_cast<zip_uint64_t>(index),
                                             &length, ZIP_FL_ENC_RAW);
  if (comment == nullptr) return EntryError(zipFile_, index, archive_->zip.get());
  return std::string(comment, length);
}

Result<std::string> ZipInfo::ItemDate(int index) const {
  auto stamp = StoredDosStamp(index);
  if (!stamp) return stamp.status();
  unsigned date = *stamp >> 16;
  return ThreeFieldText(4, '-', 1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
}

Result<std::string> ZipInfo::ItemTime(int index) const {
  auto stamp = StoredDosStamp(index);
  if (!stamp) return stamp.status();
  unsigned time = *stamp & 0xFFFF;
  return ThreeFieldText(2, ':', time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
}

Result<std::uint32_t> ZipInfo::StoredDosStamp(int index) const {
  auto stat = EntryStat(index);
  if (!stat) return stat.status();
  if (!archive_->stamps)
    archive_->stamps = ReadStoredStamps(archive_->zip.get(), archive_->hostPath, archive_->count);
  const auto& stored = (*archive_->stamps)[index];
  return stored ? *stored : DosStampFromLocalTime(stat->st.mtime);
}

}  // namespace bakrun::components
