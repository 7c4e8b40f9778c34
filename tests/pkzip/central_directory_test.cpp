// The central directory read without libzip must say what libzip says of every archive it
// reads: an update plans from it and then lets libzip write. Checked against libzip on
// archives libzip writes (times that do not exist in local time, links, directories, a
// ZIP64 entry's sizes) and on the corpus of odd archives, where the reader must either
// agree field by field or leave the archive to libzip.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "pkzip/archive/archive.h"
#include "pkzip/archive/central_names.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/time_zone.h"

namespace bakrun::pkzip {
namespace {

namespace fs = std::filesystem;
using bakrun::testing::TimeZone;

std::optional<CentralDirectory> ReadWithoutLibzip(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto central = ReadCentralDirectory(fd);
  ::close(fd);
  return central;
}

// Every field an update plans from, as the two readings give it.
void ExpectSameAsLibzip(const fs::path& path, const CentralDirectory& central) {
  auto archive = Archive::OpenForReading(path);
  ASSERT_TRUE(archive) << "read without libzip, but libzip refuses it: " << archive.error();
  std::vector<EntrySummary> summaries = archive->Summaries();
  ASSERT_EQ(central.entries.size(), summaries.size());
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const EntrySummary& ours = central.entries[i];
    const EntrySummary& theirs = summaries[i];
    EXPECT_EQ(ours.index, theirs.index);
    EXPECT_STREQ(central.Name(i), archive->StoredName(theirs.index));
    EXPECT_EQ(ours.size, theirs.size);
    EXPECT_EQ(ours.compressedSize, theirs.compressedSize);
    EXPECT_EQ(ours.crc, theirs.crc);
    EXPECT_EQ(StoredDosTime(ours), theirs.dosTimestamp);
    EXPECT_TRUE(SameDosTime(ours, theirs.dosTimestamp));
    EXPECT_EQ(ours.kind, theirs.kind);
  }
  EXPECT_EQ(central.comment, archive->Comment());
}

constexpr std::uint16_t DosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
constexpr std::uint16_t DosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

TEST(CentralDirectoryTest, SaysWhatLibzipSaysOfArchivesLibzipWrites) {
  // Summer time in Berlin began at 02:00 on 2026-03-29: 02:30 that day names no time.
  TimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  testing::TempDir temp;
  const fs::path path = temp.path() / "written.zip";
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  struct Entry {
    const char* name;
    std::string data;
    std::uint16_t time, date;
    std::uint32_t mode;  // 0: left as libzip makes it
  };
  const std::string large(70000, 'z');
  const Entry entries[] = {
      {"plain.txt", "hello", DosTime(12, 0, 0), DosDate(2024, 5, 1), 0},
      {"gap.txt", "skipped hour", DosTime(2, 30, 0), DosDate(2026, 3, 29), 0},
      {"month13.txt", "out of range", DosTime(10, 0, 0), DosDate(2020, 13, 1), 0},
      {"sixty.txt", "seconds past 59", DosTime(10, 0, 62), DosDate(2020, 2, 30), 0},
      {"dir/", "", DosTime(1, 2, 4), DosDate(2000, 1, 1), 0040755},
      {"link", "plain.txt", DosTime(1, 2, 4), DosDate(2000, 1, 1), 0120777},
      {"sub/large.bin", large, DosTime(23, 59, 58), DosDate(2107, 12, 31), 0100600},
  };
  for (const Entry& entry : entries) {
    zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
    zip_int64_t index = zip_file_add(zip, entry.name, source, ZIP_FL_ENC_GUESS);
    ASSERT_GE(index, 0) << entry.name;
    auto at = static_cast<zip_uint64_t>(index);
    if (entry.mode != 0) {
      ASSERT_EQ(zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, entry.mode << 16), 0);
    }
  }
  const char comment[] = "a comment";
  ASSERT_EQ(zip_set_archive_comment(zip, comment, sizeof(comment) - 1), 0);
  ASSERT_EQ(zip_close(zip), 0);
  // libzip moves a time it is given onto a real one: the times go into the records as bytes.
  std::string bytes = temp.Read("written.zip");
  for (const Entry& entry : entries) {
    const std::string record = std::string("PK\1\2", 4);
    std::size_t at = 0;
    while ((at = bytes.find(record, at + 1)) != std::string::npos &&
           bytes.compare(at + 46, std::strlen(entry.name), entry.name) != 0) {
    }
    ASSERT_NE(at, std::string::npos) << entry.name;
    for (auto [offset, value] : {std::pair{12, entry.time}, std::pair{14, entry.date}}) {
      bytes[at + offset] = static_cast<char>(value & 0xFF);
      bytes[at + offset + 1] = static_cast<char>(value >> 8);
    }
  }
  temp.Write("written.zip", bytes);

  auto central = ReadWithoutLibzip(path);
  ASSERT_TRUE(central.has_value());
  ASSERT_EQ(central->entries.size(), std::size(entries));
  ExpectSameAsLibzip(path, *central);
  // The times are kept raw; only those that name no real time read otherwise.
  EXPECT_EQ(central->entries[0].dosTimestamp,
            std::uint32_t{entries[0].date} << 16 | entries[0].time);
  EXPECT_EQ(StoredDosTime(central->entries[0]), central->entries[0].dosTimestamp);
  for (std::size_t odd : {1, 2, 3})
    EXPECT_NE(StoredDosTime(central->entries[odd]), central->entries[odd].dosTimestamp) << odd;
  EXPECT_EQ(central->entries[4].kind, EntryKind::Directory);
  EXPECT_EQ(central->entries[5].kind, EntryKind::SymbolicLink);
  EXPECT_EQ(central->comment, "a comment");

  // An end record that promises more records than its directory holds.
  const std::size_t end = bytes.rfind(std::string("PK\5\6", 4));
  ASSERT_NE(end, std::string::npos);
  for (std::size_t field : {end + 8, end + 10}) {
    bytes[field] = static_cast<char>(0xFF);
    bytes[field + 1] = static_cast<char>(0xFE);
  }
  temp.Write("promising.zip", bytes);
  EXPECT_FALSE(ReadWithoutLibzip(temp.path() / "promising.zip").has_value());
}

TEST(CentralDirectoryTest, AgreesWithLibzipOrLeavesTheArchiveToIt) {
  const fs::path corpus = bakrun::testing::ZipCorpusDirectory();
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no ZIP corpus at " << corpus;
  int read = 0, left = 0;
  for (const auto& item : fs::directory_iterator(corpus)) {
    if (item.path().extension() != ".zip") continue;
    SCOPED_TRACE(item.path().filename().string());
    auto central = ReadWithoutLibzip(item.path());
    if (!central) {
      ++left;
      continue;
    }
    ++read;
    ExpectSameAsLibzip(item.path(), *central);
  }
  // Plain archives are read; a comment holding an archive of its own, a gap before the end
  // record, junk after it or an extra field with bytes left over are not.
  EXPECT_GT(read, 20);
  EXPECT_GT(left, 5);
  for (const char* odd : {"data_zip-in-archive-comment.zip", "data_incons-gap-before-eocd.zip",
                          "data_junk-at-end.zip", "data_extra_field_align_1-ff.zip"}) {
    EXPECT_FALSE(ReadWithoutLibzip(corpus / odd).has_value()) << odd;
  }
}

}  // namespace
}  // namespace bakrun::pkzip
