// Archives that libzip refuses whole though their central directory is whole (a damaged
// end, one record it cannot take) are read with what is wrong said; archives whose
// entries overlap are found unsafe before anything reads their data.

#include "components/zip_survey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "components/zip_info.h"
#include "support/raw_zip.h"
#include "support/temp_dir.h"

namespace bakrun::components {
namespace {

using bakrun::testing::Crc32;
using bakrun::testing::RawEntry;
using bakrun::testing::RawZip;

// Builds archives with RawZip and makes them faulty on purpose, by a false field in an entry or by
// cutting and patching the finished bytes. The damage cases go through a file on a mapped drive
// and are read with ZipInfo, while the overlap and name cases stay in memory, where Survey hands
// them to SurveyZip through MemoryBytes. The last test passes a survey and its file on to libzip
// and reads the entries back. The length of this comment fixes the byte counts in the expected
// messages, so a change to it changes those too.
const std::string kRecord = "Backup of C:\\home\\ann\\notes";  // 27 bytes

// The first entry is the same good one in each archive made here; a case varies the comment or the
// second entry, so that damage to b.txt can be seen to leave a.txt alone.
std::string TwoEntries(const std::string& comment = kRecord, RawEntry second = {"b.txt", "bravo"}) {
  return RawZip({{"a.txt", "alpha"}, std::move(second)}, comment);
}

// `lost` must not exceed the size, or the unsigned subtraction wraps round.
std::string WithoutLast(std::string bytes, std::size_t lost) {
  bytes.resize(bytes.size() - lost);
  return bytes;
}

// The end record's comment length set to `length`.
std::string StatingComment(std::string bytes, std::uint16_t length) {
  // The search runs from the back because the end record is the last structure in the file. Only
  // the length field at its bytes 20 and 21 changes, low byte first (100 becomes 64 00 in hex);
  // the comment itself stays as it was.
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  bytes[end + 20] = static_cast<char>(length & 0xFF);
  bytes[end + 21] = static_cast<char>(length >> 8);
  return bytes;
}

// An archive's bytes held in memory.
class MemoryBytes : public ArchiveBytes {
 public:
  // Keeps its own copy of the bytes, so the caller's string may go or change.
  explicit MemoryBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, char* into, std::size_t length) override {
    // The offset is tested first so that the subtraction cannot wrap; testing offset + length
    // instead could overflow for a huge offset. A read that does not fit whole fails and leaves
    // `into` untouched, while one of no bytes exactly at the end succeeds.
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    std::memcpy(into, bytes_.data() + offset, length);
    return true;
  }

 private:
  std::string bytes_;
};

// The bytes' holder dies on return, so the tests may use only what the survey holds by itself.
ZipSurvey Survey(const std::string& bytes) {
  MemoryBytes file(bytes);
  return SurveyZip(file);
}

// One damaged archive and what ZipInfo should say of it. The archive is a function, so its bytes
// are built when the test runs, and a field that a case leaves out means that nothing is wrong
// there.
struct DamageCase {
  const char* name = "";
  std::function<std::string()> archive = {};
  std::string damagedEnd = {};  // empty: the end is whole
  std::string comment = {};
  // Unset where the comment is whole, and also where the end record lost the very bytes that state
  // the length.
  std::optional<std::size_t> statedCommentLength = {};
  std::string damagedSecondEntry = {};  // what ItemDamage says of b.txt; empty: it is good
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in place
// of the object's raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class ZipInfoOfADamagedArchive : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ZipInfoOfADamagedArchive, ListsEveryEntryAndSaysWhatIsWrong) {
  const DamageCase& c = GetParam();
  bakrun::testing::TempDir scratch;
  scratch.Write("damaged.zip", c.archive());
  platform::DosDrives drives;
  // The scratch directory becomes the root of T:, so the DOS path given below names the file just
  // written.
  drives.MapDrive('T', scratch.path());
  ZipInfo info(drives);
  info.SetZipFile("T:\\damaged.zip");
  // Damage that can be read past is no error of the archive: LastError stays empty and the damage
  // is told by DamagedEnd and ItemDamage. The count is asserted next because the lines after it
  // dereference the results for both entries.
  ASSERT_EQ(info.LastError(), "");
  ASSERT_EQ(info.ItemCount(), 2);
  EXPECT_EQ(*info.ItemFileName(0), "a.txt");
  EXPECT_EQ(*info.ItemFileName(1), "b.txt");
  EXPECT_EQ(*info.ItemCRC(0), Crc32("alpha"));
  EXPECT_EQ(*info.ItemUncompressed(0), 5u);
  EXPECT_EQ(info.ItemDamage(0), "");
  EXPECT_NE(info.DamagedEnd().find(c.damagedEnd), std::string::npos) << info.DamagedEnd();
  // An empty expected text is found in any string, so the check above cannot fail for an archive
  // with a whole end; this one demands that both be empty or neither.
  EXPECT_EQ(info.DamagedEnd().empty(), c.damagedEnd.empty()) << info.DamagedEnd();
  EXPECT_EQ(info.ArchiveComment(), c.comment);
  EXPECT_EQ(info.StatedCommentLength(), c.statedCommentLength);
  if (c.damagedSecondEntry.empty()) {
    EXPECT_EQ(info.ItemDamage(1), "");
    EXPECT_EQ(*info.ItemCRC(1), Crc32("bravo"));
  } else {
    EXPECT_NE(info.ItemDamage(1).find(c.damagedSecondEntry), std::string::npos)
        << info.ItemDamage(1);
    // Its properties are errors that say why, never values libzip was shown.
    auto method = info.ItemMethod(1);
    // Asserted rather than expected, since the error text is read next and exists only when there
    // is no value.
    ASSERT_FALSE(method.ok());
    EXPECT_NE(method.error().find(c.damagedSecondEntry), std::string::npos) << method.error();
  }
}

// The byte counts follow from the cut: a 27-byte comment that loses 5 keeps 22, and the stated
// length stays 27. An archive without a comment ends with its 22-byte end record, so losing 2
// bytes there takes the comment length and leaves the directory's offset, just before it, whole.
INSTANTIATE_TEST_SUITE_P(
    Archives, ZipInfoOfADamagedArchive,
    ::testing::Values(
        DamageCase{.name = "LastByteLost",
                   .archive = [] { return WithoutLast(TwoEntries(), 1); },
                   .damagedEnd = "its comment is cut short (26 of 27 bytes)",
                   .comment = kRecord.substr(0, 26),
                   .statedCommentLength = 27},
        DamageCase{.name = "FiveBytesLost",
                   .archive = [] { return WithoutLast(TwoEntries(), 5); },
                   .damagedEnd = "its comment is cut short (22 of 27 bytes)",
                   .comment = kRecord.substr(0, 22),
                   .statedCommentLength = 27},
        DamageCase{.name = "CommentLengthPastTheFile",
                   .archive = [] { return StatingComment(TwoEntries(""), 100); },
                   .damagedEnd = "its comment of 100 bytes is missing",
                   .comment = "",
                   .statedCommentLength = 100},
        DamageCase{.name = "EndRecordLostItsCommentLength",
                   .archive = [] { return WithoutLast(TwoEntries(""), 2); },
                   .damagedEnd = "its end record lost its last 2 of 22 bytes",
                   .comment = ""},
        DamageCase{.name = "AesMethodWithoutItsField",
                   .archive =
                       [] {
                         // Method 99 marks an AES entry, whose real method and strength stand in
                         // an extra field; this entry has none.
                         return TwoEntries(kRecord,
                                           {.name = "b.txt", .data = "bravo", .method = 99});
                       },
                   .comment = kRecord,
                   .damagedSecondEntry = "no usable AES extra field"},
        DamageCase{.name = "ExtraFieldOfNoWholeFields",
                   .archive =
                       [] {
                         // An extra field opens with a two-byte id and a two-byte size. Here the
                         // size reads 03 04, which is 0x0403 or 1027 bytes, and a single byte
                         // follows.
                         return TwoEntries(kRecord, {.name = "b.txt",
                                                     .data = "bravo",
                                                     .centralExtra = "\x01\x02\x03\x04\x05"});
                       },
                   .comment = kRecord,
                   .damagedSecondEntry = "its extra field is damaged"},
        DamageCase{.name = "Zip64SizesWithoutTheirField",
                   .archive =
                       [] {
                         // Sizes of 0xFFFFFFFF say that the real ones stand in a ZIP64 extra
                         // field, and none is added.
                         RawEntry second{"b.txt", "bravo"};
                         second.statedSizes = 0xFFFFFFFF;
                         return TwoEntries(kRecord, second);
                       },
                   .comment = kRecord,
                   .damagedSecondEntry = "ZIP64 extra field, which it lacks"},
        DamageCase{.name = "ADamagedRecordAndADamagedEnd",
                   .archive =
                       [] {
                         // Both kinds of damage at once, to show that reporting one does not hide
                         // the other: 3 bytes lost leave 24 of the comment's 27.
                         return WithoutLast(
                             TwoEntries(kRecord, {.name = "b.txt", .data = "bravo", .method = 99}),
                             3);
                       },
                   .damagedEnd = "cut short (24 of 27 bytes)",
                   .comment = kRecord.substr(0, 24),
                   .statedCommentLength = 27,
                   .damagedSecondEntry = "AES"}));

// Damage that leaves no whole central directory is refused as before.
TEST(ZipInfoOfABrokenArchive, IsRefusedWhenTheDirectoryCannotBeFound) {
  const std::string good = TwoEntries("");
  // Without a comment the cut reaches the end record at once. Losing 3 bytes leaves 19 of 22 and
  // breaks the directory's offset in bytes 16 to 19, one byte more than the case above that can
  // still be read. Losing 30 takes the whole end record and 8 bytes before it; the last cut keeps
  // just the first 40 bytes of the file.
  for (std::size_t lost : {std::size_t{3}, std::size_t{30}, good.size() - 40}) {
    SCOPED_TRACE(lost);
    bakrun::testing::TempDir scratch;
    scratch.Write("broken.zip", WithoutLast(good, lost));
    platform::DosDrives drives;
    drives.MapDrive('T', scratch.path());
    ZipInfo info(drives);
    info.SetZipFile("T:\\broken.zip");
    EXPECT_NE(info.LastError(), "");
    EXPECT_EQ(info.ItemCount(), 0);
  }
}

// The entries of one archive and a part of the reason the survey should give for calling it
// unsafe.
struct OverlapCase {
  const char* name = "";
  std::vector<RawEntry> entries = {};
  std::string unsafe = {};  // in the survey's reason; empty: safe
};

void PrintTo(const OverlapCase& c, std::ostream* os) {
  *os << c.name;
}

class SurveyOfOverlaps : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(SurveyOfOverlaps, FindsEntriesWhoseDataOverlap) {
  const OverlapCase& c = GetParam();
  ZipSurvey survey = Survey(RawZip(c.entries, kRecord));
  // These archives are well formed at the end and in the directory, so nothing is mended: `unsafe`
  // is a finding of its own, not a kind of damage.
  ASSERT_TRUE(survey.directoryWhole);
  EXPECT_FALSE(survey.Mended());
  if (c.unsafe.empty()) {
    EXPECT_EQ(survey.unsafe, "");
  } else {
    EXPECT_NE(survey.unsafe.find(c.unsafe), std::string::npos) << survey.unsafe;
  }
}

// Changes what the entry claims, not the data it holds. With 100 bytes held and 200 stated, the
// claimed data of a.txt run on into b.txt.
RawEntry SizedAs(RawEntry entry, std::uint32_t stated) {
  entry.statedSizes = stated;
  return entry;
}

// The separate entries include an empty file and a folder, which must not count as overlapping
// their neighbours. `dataOf = 0` points a record at the first entry's header and data; two empty
// entries sharing one header are still refused, though they have no data bytes in common. In the
// last case b.txt holds 5 bytes and states 40, and as the last entry it has the directory behind
// it.
INSTANTIATE_TEST_SUITE_P(
    Archives, SurveyOfOverlaps,
    ::testing::Values(
        OverlapCase{.name = "SeparateEntries",
                    .entries = {{"a.txt", std::string(1000, 'a')}, {"b.txt", ""}, {"c/", ""}}},
        OverlapCase{.name = "RecordsSharingOneEntry",
                    .entries = {{"a.txt", std::string(1000, 'a')},
                                {.name = "b.txt", .dataOf = 0},
                                {.name = "c.txt", .dataOf = 0}},
                    .unsafe = "the data of a.txt and of b.txt overlap"},
        OverlapCase{.name = "EmptyEntriesSharingOneHeader",
                    .entries = {{"a.txt", ""}, {.name = "b.txt", .dataOf = 0}},
                    .unsafe = "overlap"},
        OverlapCase{.name = "DataThatHoldsTheNextEntry",
                    .entries = {SizedAs({"a.txt", std::string(100, 'a')}, 200),
                                {"b.txt", std::string(100, 'b')}},
                    .unsafe = "the data of a.txt and of b.txt overlap"},
        OverlapCase{.name = "DataThatRunsIntoTheDirectory",
                    .entries = {{"a.txt", "alpha"}, SizedAs({"b.txt", "bravo"}, 40)},
                    .unsafe = "the data of b.txt overlaps the central directory"}));

// Appends the low `width` bytes of the value, lowest first: 45 in two bytes becomes 2D 00 in hex.
// The width may be at most 8, the size of the value.
void Put(std::string& bytes, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// A ZIP64 end record pointing at a directory of one record, and the end record's own
// fields pointing at a directory of many records that share one entry's data: whichever a
// reader takes, the archive is unsafe.
TEST(SurveyOfOverlaps, ChecksTheEndRecordsOwnDirectoryBesideTheZip64One) {
  std::vector<RawEntry> bomb{{.name = "big.bin", .data = std::string(1000, 'x')}};
  for (int i = 0; i < 5; ++i) bomb.push_back({.name = "copy" + std::to_string(i), .dataOf = 0});
  std::string bytes = RawZip(bomb);
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  const std::string bombEnd = bytes.substr(end);
  // The end record is taken off and kept, so that the second directory and the ZIP64 records can
  // go in before it.
  bytes.resize(end);
  const std::size_t bombDirectory = LittleEndian(bombEnd, 16, 4);
  // A directory record is 46 fixed bytes and then its name; this one has no extra field or comment
  // to add.
  const std::size_t firstRecord = 46 + 7;  // "big.bin"
  const std::size_t safeDirectory = bytes.size();
  // The copied record still points at big.bin's own header, so this directory taken alone has
  // nothing that overlaps.
  bytes += bytes.substr(bombDirectory, firstRecord);
  const std::size_t end64 = bytes.size();
  // The ZIP64 end record: 44 is its length after the first 12 bytes (56 in all), and then come the
  // versions, disk numbers, entry counts of 1, and the directory's size and offset.
  Put(bytes, 0x06064b50, 4), Put(bytes, 44, 8), Put(bytes, 45, 2), Put(bytes, 45, 2);
  Put(bytes, 0, 4), Put(bytes, 0, 4), Put(bytes, 1, 8), Put(bytes, 1, 8);
  Put(bytes, firstRecord, 8), Put(bytes, safeDirectory, 8);
  // The locator leads to the record above by its offset. It must stand directly before the end
  // record, where readers look for it.
  Put(bytes, 0x07064b50, 4), Put(bytes, 0, 4), Put(bytes, end64, 8), Put(bytes, 1, 4);
  bytes += bombEnd;  // its own fields: the six records at the bomb's directory

  ZipSurvey survey = Survey(bytes);
  ASSERT_TRUE(survey.directoryWhole);
  // The overlap lies only in the directory of six records, so finding it proves that the survey
  // did not stop at the ZIP64 one.
  EXPECT_NE(survey.unsafe.find("the data of big.bin and of copy0 overlap"), std::string::npos)
      << survey.unsafe;
}

// The names are given with their lengths, since a plain literal would end at the NUL. Ordinals
// count all records from 0, so "plain" takes 0 without being listed and the other two are 1 and 2.
TEST(SurveyOfNames, KnowsTheStoredBytesOfNamesWithNul) {
  ZipSurvey survey =
      Survey(RawZip({{"plain", "p"}, {std::string("te\0t", 4), "n"}, {std::string(1, '\0'), "z"}}));
  ASSERT_EQ(survey.namesWithNul.size(), 2u);
  EXPECT_EQ(survey.namesWithNul[0].ordinal, 1u);
  EXPECT_EQ(survey.namesWithNul[0].name, std::string("te\0t", 4));
  EXPECT_EQ(survey.namesWithNul[1].ordinal, 2u);
  EXPECT_EQ(survey.namesWithNul[1].name, std::string(1, '\0'));
}

// What libzip is shown of a mended archive: its entries' data as stored.
TEST(SurveyedSource, ShowsLibzipTheMendedFile) {
  auto file = std::make_shared<MemoryBytes>(WithoutLast(TwoEntries(), 1));
  ZipSurvey survey = SurveyZip(*file);
  // An archive that needed no mending would pass the reads below without showing anything about
  // it.
  ASSERT_TRUE(survey.Mended());
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = NewSurveyedSource(file, survey, &error);
  ASSERT_NE(source, nullptr);
  // On success the archive takes over the source, so the test does not free it separately.
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr) << zip_error_strerror(&error);
  zip_error_fini(&error);
  for (const auto& [index, data] : {std::pair{0, "alpha"}, std::pair{1, "bravo"}}) {
    zip_file_t* entry = zip_fopen_index(zip, index, 0);
    ASSERT_NE(entry, nullptr);
    char buffer[16] = {};
    // The buffer is zeroed and longer than the data, so the 5 bytes read end in a NUL and compare
    // as a string.
    EXPECT_EQ(zip_fread(entry, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, data);
    zip_fclose(entry);
  }
  // Closes without writing anything back and releases the source with the archive.
  zip_discard(zip);
}

}  // namespace
}  // namespace bakrun::components
