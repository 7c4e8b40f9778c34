/*
 * Checks how the settings file is read and written: a line of a dot and a name opens a section,
 * and the lines below it fill numbered slots. A table of complete files drives ReadSection over
 * slots that already hold text, which shows both what a read changes and what it leaves alone. The
 * write tests append a section, replace the whole file through SaveSettings, read the result back,
 * and try a path that cannot be a file.
 */
#include "schedules/settings_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace bakrun::schedules {
namespace {

using testing::TempDir;

// Gives each slot a text of its own, such as "old4" in slot 4, so that a slot left alone or filled
// from the wrong line can be told apart.
SettingsArray Filled(const std::string& prefix) {
  SettingsArray slots;
  for (int i = 0; i < kSettingsSlots; ++i) slots[i] = prefix + std::to_string(i);
  return slots;
}

// One input file and the outcome of reading "main" from it. Slots that are not listed in expected
// are not checked.
struct SectionCase {
  const char* name;
  std::string file;
  bool found;
  // Expected slots; "old" stands for the value the slot had before the call.
  std::vector<std::pair<int, std::string>> expected;
};

// Keeps the file text, with its line ends and byte order mark, out of the test output; the name is
// enough to find the row.
void PrintTo(const SectionCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ReadSectionTest, ReadsTheMainSection) {
  const SectionCase& c = GetParam();
  TempDir temp;
  platform::DosDrives drives;
  drives.MapDrive('C', temp.path());
  platform::DosFiles files(drives);
  temp.Write("bakrun.fil", c.file);
  auto file = SettingsFile::Open(files, "C:\\bakrun.fil");
  ASSERT_TRUE(file) << file.error();
  // Prefilled because ReadSection does not clear the array. When a section ends early, the slot at
  // which it ends is emptied and later ones keep their value: three lines give v0 to v2, then ""
  // in slot 3 and still "old4" in slot 4.
  SettingsArray slots = Filled("old");
  // A result of false does not mean that the slots are untouched. The search for the header leaves
  // the last line it read in slot 0: "x" followed by ".main" at the end of the file gives ".main"
  // there, and only an empty file leaves "old0". A caller has to look at the result before using
  // the slots.
  EXPECT_EQ(ReadSection(*file, "main", slots), c.found);
  for (const auto& [index, value] : c.expected) EXPECT_EQ(slots[index], value) << "slot " << index;
  EXPECT_EQ(file->Position(), 0u);  // rewound for a further section
}

// Line n holds "vn", so a slot's value tells which line it came from. With 21 lines the slots 0 to
// 20 are full; with 25 the lines v21 to v24 are left over.
std::string MainWith(int count) {
  std::string text = ".main\r\n";
  for (int i = 0; i < count; ++i) text += "v" + std::to_string(i) + "\r\n";
  return text;
}

// A line that begins with a dot ends the section whatever follows the dot, so such a value cannot
// be read back: after "a", the line ".\rel" empties slot 1 and "c" is never reached. For the
// header, trailing spaces and a byte order mark in front are ignored, but leading spaces or a
// longer name make it a different line.
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, ReadSectionTest,
    ::testing::Values(SectionCase{.name = "all_21",
                                  .file = MainWith(21),
                                  .found = true,
                                  .expected = {{0, "v0"}, {16, "v16"}, {20, "v20"}}},
                      SectionCase{.name = "lines_after_the_21st_are_not_read",
                                  .file = MainWith(25),
                                  .found = true,
                                  .expected = {{20, "v20"}}},
                      SectionCase{
                          .name = "three_lines_empty_the_fourth_keep_the_rest",
                          .file = MainWith(3),
                          .found = true,
                          .expected = {{0, "v0"}, {2, "v2"}, {3, ""}, {4, "old4"}, {20, "old20"}}},
                      SectionCase{.name = "dot_line_right_after_header",
                                  .file = ".main\r\n.other\r\nx\r\n",
                                  .found = true,
                                  .expected = {{0, ""}, {1, "old1"}}},
                      SectionCase{.name = "header_with_trailing_spaces",
                                  .file = ".main   \r\na\r\n",
                                  .found = true,
                                  .expected = {{0, "a"}, {1, ""}}},
                      SectionCase{.name = "spaces_before_dot_is_no_header",
                                  .file = "  .main\r\na\r\n",
                                  .found = false,
                                  .expected = {{0, "a"}, {1, "old1"}}},
                      SectionCase{.name = "longer_name_is_another_section",
                                  .file = ".mainly\r\na\r\n",
                                  .found = false,
                                  .expected = {{0, "a"}}},
                      SectionCase{.name = "header_on_last_line_is_not_found",
                                  .file = "x\r\n.main\r\n",
                                  .found = false,
                                  .expected = {{0, ".main"}, {1, "old1"}}},
                      SectionCase{.name = "other_section_first",
                                  .file = ".other\r\no1\r\no2\r\n.main\r\nm0\r\nm1\r\n",
                                  .found = true,
                                  .expected = {{0, "m0"}, {1, "m1"}, {2, ""}, {3, "old3"}}},
                      SectionCase{.name = "slot_starting_with_dot_ends_the_section",
                                  .file = ".main\r\na\r\n.\\rel\r\nc\r\n",
                                  .found = true,
                                  .expected = {{0, "a"}, {1, ""}, {2, "old2"}}},
                      SectionCase{.name = "empty_file",
                                  .file = "",
                                  .found = false,
                                  .expected = {{0, "old0"}, {1, "old1"}}},
                      SectionCase{.name = "byte_order_mark_before_the_header",
                                  .file = "\xEF\xBB\xBF.main\r\na\r\n",
                                  .found = true,
                                  .expected = {{0, "a"}, {1, ""}}},
                      SectionCase{.name = "lf_only_line_ends",
                                  .file = ".main\na\nb\n",
                                  .found = true,
                                  .expected = {{0, "a"}, {1, "b"}, {2, ""}}}),
    [](const auto& test) { return std::string(test.param.name); });

class SettingsWriteTest : public ::testing::Test {
 protected:
  SettingsWriteTest() : files(drives) { drives.MapDrive('C', temp.path()); }
  TempDir temp;
  platform::DosDrives drives;
  // Constructed from drives, so it has to be declared after it.
  platform::DosFiles files;
};

TEST_F(SettingsWriteTest, WriteSectionAppendsAndSaveSettingsRewritesWithMainOnly) {
  SettingsArray empty;
  // There is no file yet; WriteSection creates it.
  ASSERT_TRUE(WriteSection(files, "C:\\bakrun.fil", "main", empty));
  std::string expected = ".main\r\n";
  // Empty slots are written as empty lines. A slot is known only by its place, so leaving one out
  // would move all later values up.
  for (int i = 0; i < kSettingsSlots; ++i) expected += "\r\n";
  EXPECT_EQ(temp.Read("bakrun.fil"), expected);

  temp.Write("bakrun.fil", ".other\r\nkeep\r\n");
  ASSERT_TRUE(WriteSection(files, "C:\\bakrun.fil", "main", empty));
  EXPECT_EQ(temp.Read("bakrun.fil"), ".other\r\nkeep\r\n" + expected);

  // The file holds .other and .main at this point. SaveSettings starts it anew, so .other is lost;
  // sections that are to stay beside main must be appended with WriteSection after the save, not
  // before.
  SettingsArray slots = Filled("s");
  // A value ending in a backslash has to come back exactly as it was set.
  slots[16] = "C:\\PKZIP\\";
  ASSERT_TRUE(SaveSettings(files, "C:\\bakrun.fil", slots));
  auto file = SettingsFile::Open(files, "C:\\bakrun.fil");
  ASSERT_TRUE(file);
  // Starts out empty, so the texts compared below can only come from the file.
  SettingsArray back;
  EXPECT_TRUE(ReadSection(*file, "main", back));
  EXPECT_EQ(back, slots);
  EXPECT_EQ(temp.Read("bakrun.fil").substr(0, 7), ".main\r\n");
  EXPECT_EQ(temp.Read("bakrun.fil").find(".other"), std::string::npos);
}

TEST_F(SettingsWriteTest, ASettingsFileThatIsADirectoryIsAClearError) {
  // A directory under the file's name makes both reading and writing fail, even for a user whom
  // file permissions do not stop. Both errors must name the DOS path that the caller passed in.
  std::filesystem::create_directory(temp.path() / "bakrun.fil");
  auto file = SettingsFile::Open(files, "C:\\bakrun.fil");
  ASSERT_FALSE(file);
  EXPECT_NE(file.error().find("C:\\bakrun.fil"), std::string::npos);
  auto saved = SaveSettings(files, "C:\\bakrun.fil", SettingsArray{});
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("C:\\bakrun.fil"), std::string::npos);
}

TEST(SettingsPath, SingleBackslashAtADriveRoot) {
  // The root already ends in a backslash, so none is added; C:\BAKRUN needs one.
  EXPECT_EQ(SettingsPath("C:\\"), "C:\\bakrun.fil");
  EXPECT_EQ(SettingsPath("C:\\BAKRUN"), "C:\\BAKRUN\\bakrun.fil");
}

}  // namespace
}  // namespace bakrun::schedules
