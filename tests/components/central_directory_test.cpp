// The reader of the ZIP layout that the ZIP information component and the archiver share:
// which end records it finds in a file's tail and in what order, the ZIP64 end record a
// locator leads to, and the records of a directory, on files built byte by byte.

#include "components/central_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bakrun::components {
namespace {

void PutLittle(std::string& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

class StringBytes : public ArchiveBytes {
 public:
  explicit StringBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length) override {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    bytes_.copy(buffer, length, offset);
    return true;
  }

 private:
  std::string bytes_;
};

// An end record naming a directory of `count` records, `size` bytes at `offset`, with a
// comment whose length field says `commentLength` and whose bytes are `comment`.
std::string EndRecordOf(std::uint64_t count, std::uint64_t size, std::uint64_t offset,
                        const std::string& comment, std::size_t commentLength) {
  std::string end;
  PutLittle(end, kEndSignature, 4);
  PutLittle(end, 0, 4);
  PutLittle(end, count, 2);
  PutLittle(end, count, 2);
  PutLittle(end, size, 4);
  PutLittle(end, offset, 4);
  PutLittle(end, commentLength, 2);
  return end + comment;
}

TEST(CentralDirectoryReader, FindsEndRecordsNearestTheEndFirst) {
  const std::string inner = EndRecordOf(1, 46, 7, "", 0);  // an archive's end in the comment
  struct Case {
    const char* name;
    std::string file;
    std::size_t most;
    std::vector<std::uint64_t> at;  // the records found, by offset
    bool commentEndsFile = false;   // of the first one found
  } cases[] = {
      {.name = "one record, its comment ending the file",
       .file = std::string(30, 'x') + EndRecordOf(2, 92, 3, "note", 4),
       .most = 5,
       .at = {30},
       .commentEndsFile = true},
      {.name = "an archive in the comment",
       .file = "data" + EndRecordOf(1, 46, 0, inner, inner.size()),
       .most = 5,
       .at = {4 + 22, 4},
       .commentEndsFile = true},  // the inner one, with no comment of its own
      {.name = "at most one",
       .file = "data" + EndRecordOf(1, 46, 0, inner, inner.size()),
       .most = 1,
       .at = {4 + 22},
       .commentEndsFile = true},
      {.name = "a comment length past the file's end",
       .file = EndRecordOf(0, 0, 0, "ab", 9),
       .most = 5,
       .at = {0},
       .commentEndsFile = false},
      {.name = "no signature", .file = std::string(100, 'P'), .most = 5, .at = {}},
  };
  for (const Case& c : cases) {
    StringBytes bytes(c.file);
    auto ends = FindEndRecords(bytes, c.most);
    ASSERT_TRUE(ends) << c.name;
    std::vector<std::uint64_t> at;
    for (const EndRecord& end : *ends) at.push_back(end.at);
    EXPECT_EQ(at, c.at) << c.name;
    if (!ends->empty()) {
      EXPECT_EQ(ends->front().commentEndsFile, c.commentEndsFile) << c.name;
    }
  }
  // The fields and the comment as stored, cut at the file's end.
  StringBytes cut(EndRecordOf(3, 200, 17, "ab", 9));
  auto ends = FindEndRecords(cut, 5);
  ASSERT_TRUE(ends && ends->size() == 1);
  EXPECT_EQ(ends->front().place.count, 3u);
  EXPECT_EQ(ends->front().place.size, 200u);
  EXPECT_EQ(ends->front().place.offset, 17u);
  EXPECT_EQ(ends->front().comment, "ab");
  // Shorter than an end record: nothing to look at.
  StringBytes shortFile(std::string("PK\x05\x06", 4));
  EXPECT_FALSE(FindEndRecords(shortFile, 5));
}

TEST(CentralDirectoryReader, TakesTheZip64EndRecordThatTheLocatorNames) {
  std::string file(8, 'd');  // entry data
  const std::uint64_t zip64At = file.size();
  PutLittle(file, kZip64EndSignature, 4);
  file.append(28, '\0');              // record size, versions, disk numbers
  PutLittle(file, 5'000'000'000, 8);  // records
  PutLittle(file, 6'000'000'000, 8);  // directory size
  PutLittle(file, 7'000'000'000, 8);  // directory offset
  PutLittle(file, kZip64LocatorSignature, 4);
  PutLittle(file, 0, 4);
  PutLittle(file, zip64At, 8);
  PutLittle(file, 1, 4);
  const std::uint64_t endAt = file.size();
  file += EndRecordOf(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "", 0);

  StringBytes bytes(file);
  auto ends = FindEndRecords(bytes, 1);
  ASSERT_TRUE(ends && ends->size() == 1);
  EXPECT_TRUE(ends->front().NeedsZip64());
  auto zip64 = ReadZip64End(bytes, endAt);
  ASSERT_TRUE(zip64);
  EXPECT_EQ(zip64->at, zip64At);
  EXPECT_EQ(zip64->place.count, 5'000'000'000u);
  EXPECT_EQ(zip64->place.size, 6'000'000'000u);
  EXPECT_EQ(zip64->place.offset, 7'000'000'000u);
  // No locator right before the end record, or one naming no ZIP64 end record: none.
  EXPECT_FALSE(ReadZip64End(bytes, endAt - 1));
  std::string wrong = file;
  wrong[zip64At] = 'X';
  StringBytes broken(wrong);
  EXPECT_FALSE(ReadZip64End(broken, endAt));
  StringBytes tiny("0123456789");
  EXPECT_FALSE(ReadZip64End(tiny, 5));
}

TEST(CentralDirectoryReader, WalksEveryRecordOrStopsAtOneThatIsNotThere) {
  std::string directory;
  std::vector<std::string> names = {"a.txt", "dir/b.txt", ""};
  for (const std::string& name : names) {
    PutLittle(directory, kCentralSignature, 4);
    directory.append(24, '\0');
    PutLittle(directory, name.size(), 2);
    PutLittle(directory, 2, 2);  // extra field
    PutLittle(directory, 1, 2);  // comment
    directory.append(12, '\0');
    directory += name + "ee" + "c";
  }
  const std::string file = "xyz" + directory;
  StringBytes bytes(file);
  std::vector<std::string> walked;
  std::vector<std::uint64_t> offsets;
  auto take = [&](std::size_t ordinal, std::string_view record, std::uint64_t offset) {
    EXPECT_EQ(ordinal, walked.size());
    walked.emplace_back(record.substr(kCentralRecordSize, LittleEndian(record, 28, 2)));
    offsets.push_back(offset);
    return true;
  };
  ASSERT_TRUE(WalkCentralRecords(bytes, {3, directory.size(), 3}, take));
  EXPECT_EQ(walked, names);
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{3, 3 + 46 + 5 + 3, 3 + 2 * 46 + 5 + 9 + 6}));

  // One record more than the directory holds, a directory cut short, a wrong place, a
  // `take` that says stop: each is refused.
  walked.clear();
  offsets.clear();
  EXPECT_FALSE(WalkCentralRecords(bytes, {4, directory.size(), 3}, take));
  walked.clear();
  EXPECT_FALSE(WalkCentralRecords(bytes, {3, directory.size() - 1, 3}, take));
  walked.clear();
  EXPECT_FALSE(WalkCentralRecords(bytes, {3, directory.size(), 2}, take));
  EXPECT_FALSE(
      WalkCentralRecords(bytes, {3, directory.size(), 3},
                         [](std::size_t, std::string_view, std::uint64_t) { return false; }));
}

}  // namespace
}  // namespace bakrun::components
