// Reading the names of a central directory a piece at a time: the records picked come out
// whole and in order, with their places in the file, also where a record straddles two
// pieces, and a directory that ends early is refused.

#include "pkzip/archive/central_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "support/temp_dir.h"

namespace bakrun::pkzip {
namespace {

void PutLittle(std::string& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A ZIP file of central records only (the readers need no entry data), one a name, each
// with an extra field so that records are of uneven length, then the end record.
std::string CentralDirectoryOf(const std::vector<std::string>& names) {
  std::string records;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string extra(i % 7, 'x');
    PutLittle(records, 0x02014b50, 4);
    records.append(24, '\0');  // versions, flags, method, time, CRC, sizes
    PutLittle(records, names[i].size(), 2);
    PutLittle(records, extra.size() + 4, 2);
    PutLittle(records, 0, 2);         // comment
    records.append(8, '\0');          // disk, attributes
    PutLittle(records, 1000 + i, 4);  // the local header's offset
    records += names[i];
    PutLittle(records, 0xCAFE, 2);  // an extra field of no known kind
    PutLittle(records, extra.size(), 2);
    records += extra;
  }
  std::string file = records;
  PutLittle(file, 0x06054b50, 4);
  PutLittle(file, 0, 4);
  PutLittle(file, names.size(), 2);
  PutLittle(file, names.size(), 2);
  PutLittle(file, records.size(), 4);
  PutLittle(file, 0, 4);  // the directory's offset
  PutLittle(file, 0, 2);
  return file;
}

TEST(CentralNamesTest, PicksRecordsAcrossPiecesWithTheirPlaces) {
  // About 2.5 MB of records: more than two pieces, so that some straddle a boundary.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 30000; ++i)
    names.push_back("dir/" + std::string(40 + i % 50, static_cast<char>('a' + i % 26)) + "/" +
                    std::to_string(i));
  names[12345] = std::string("te\0t", 4);
  testing::TempDir temp;
  const std::string bytes = CentralDirectoryOf(names);
  ASSERT_GT(bytes.size(), std::size_t{2} << 20);
  auto path = temp.Write("records.zip", bytes);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  auto all = ReadCentralNames(fd, [](std::size_t, std::string_view) { return true; });
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), names.size());
  for (const CentralName& read : *all) {
    ASSERT_EQ(read.name, names[read.ordinal]);
    ASSERT_EQ(bytes.substr(read.nameOffset, read.name.size()), read.name) << read.ordinal;
    ASSERT_EQ(read.localHeader, 1000 + read.ordinal);
  }

  auto withNul = ReadCentralNames(fd, [](std::size_t, std::string_view name) {
    return name.find('\0') != std::string_view::npos;
  });
  ASSERT_TRUE(withNul.has_value());
  ASSERT_EQ(withNul->size(), 1u);
  EXPECT_EQ((*withNul)[0].ordinal, 12345u);
  EXPECT_EQ((*withNul)[0].name, names[12345]);
  EXPECT_EQ(CentralEntryCount(fd), names.size());
  ::close(fd);

  // A directory whose end record promises more records than it holds.
  std::string cut = bytes;
  const std::size_t end = cut.size() - 22;
  cut[end + 8] = static_cast<char>(cut[end + 8] + 1);
  cut[end + 10] = static_cast<char>(cut[end + 10] + 1);
  auto cutPath = temp.Write("cut.zip", cut);
  fd = ::open(cutPath.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(ReadCentralNames(fd, [](std::size_t, std::string_view) { return false; }));
  ::close(fd);
}

}  // namespace
}  // namespace bakrun::pkzip
