/*
 * Pins the exact text of the batch script that runs the archiver, along with the helpers that name
 * an archive and format a time. One table pairs inputs with the complete list of lines expected,
 * compared to the last space. Another lists paths for which no script may be made, each with the
 * reason its error must give. The values go into command lines, so a small change in quoting or
 * spacing can change what a command does.
 */
#include "backup/batch_script.h"

#include <gtest/gtest.h>

#include "support/local_time.h"

namespace bakrun::backup {
namespace {

// One row of the table: the inputs and the whole script they must give, in order, so a missing or
// an extra line fails as well.
struct ScriptCase {
  const char* name;
  ScriptInputs in;
  platform::TextLines lines;
};

// Switches of " " stand between two separating spaces, which gives the three spaces after PKZIP,
// and the archiver line ends in a space in each row. A program directory at a root already ends in
// a backslash and gets no second one: "C:\" and DOCS give C:\DOCS.zip.
TEST(BatchScript, LinesAsTheArchiverExpectsThem) {
  // When the directory is the program directory, compared without regard to case, the copy and del
  // lines are left out although the old archive is asked for. There the del would hit
  // C:\BAKRUN\BAKRUN.zip, the archive just written.
  const ScriptCase cases[] = {
      {.name = "plain",
       .in = {.directory = "C:\\DATA\\WORK",
              .programDirectory = "C:\\BAKRUN",
              .archiverDirectory = "C:\\PKZIP\\",
              .switches = " ",
              .includeOldArchive = false,
              .pause = false},
       .lines = {"C:\\PKZIP\\PKZIP   C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK\\*.* "}},
      {.name = "subdirs",
       .in = {.directory = "C:\\DATA\\WORK",
              .programDirectory = "C:\\BAKRUN",
              .archiverDirectory = "C:\\PKZIP\\",
              .switches = "-pr",
              .includeOldArchive = false,
              .pause = false},
       .lines = {"C:\\PKZIP\\PKZIP -pr C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK\\*.* "}},
      {.name = "include frames the archiver line",
       .in = {.directory = "C:\\DATA\\WORK",
              .programDirectory = "C:\\BAKRUN",
              .archiverDirectory = "C:\\PKZIP\\",
              .switches = "-pr",
              .includeOldArchive = true,
              .pause = false},
       .lines = {"copy C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK",
                 "C:\\PKZIP\\PKZIP -pr C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK\\*.* ",
                 "del C:\\DATA\\WORK\\WORK.zip"}},
      {.name = "pause last",
       .in = {.directory = "C:\\DATA\\WORK",
              .programDirectory = "C:\\BAKRUN",
              .archiverDirectory = "C:\\PKZIP\\",
              .switches = " ",
              .includeOldArchive = true,
              .pause = true},
       .lines = {"copy C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK",
                 "C:\\PKZIP\\PKZIP   C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK\\*.* ",
                 "del C:\\DATA\\WORK\\WORK.zip", "Pause"}},
      {.name = "program directory at a root",
       .in = {.directory = "D:\\DOCS",
              .programDirectory = "C:\\",
              .archiverDirectory = "C:\\",
              .switches = " ",
              .includeOldArchive = false,
              .pause = false},
       .lines = {"C:\\PKZIP   C:\\DOCS.zip D:\\DOCS\\*.* "}},
      {.name = "spaces are quoted",
       .in = {.directory = "C:\\My Data\\Work Files",
              .programDirectory = "C:\\Bak Run",
              .archiverDirectory = "C:\\Pk Zip\\",
              .switches = "-pr",
              .includeOldArchive = true,
              .pause = false},
       .lines = {"copy \"C:\\Bak Run\\Work Files.zip\" \"C:\\My Data\\Work Files\"",
                 "\"C:\\Pk Zip\\PKZIP\" -pr \"C:\\Bak Run\\Work Files.zip\" \"C:\\My Data\\Work "
                 "Files\\*.*\" ",
                 "del \"C:\\My Data\\Work Files\\Work Files.zip\""}},
      {.name = "the program directory itself keeps its new archive",
       .in = {.directory = "C:\\BAKRUN",
              .programDirectory = "c:\\bakrun",
              .archiverDirectory = "C:\\Z\\",
              .switches = " ",
              .includeOldArchive = true,
              .pause = false},
       .lines = {"C:\\Z\\PKZIP   c:\\bakrun\\BAKRUN.zip C:\\BAKRUN\\*.* "}},
      {.name = "shell characters stay as they are",
       .in = {.directory = "C:\\a&b|c>d",
              .programDirectory = "C:\\P",
              .archiverDirectory = "C:\\Z\\",
              .switches = " ",
              .includeOldArchive = false,
              .pause = false},
       .lines = {"C:\\Z\\PKZIP   C:\\P\\a&b|c>d.zip C:\\a&b|c>d\\*.* "}},
  };
  for (const auto& c : cases) {
    auto lines = BatchScriptLines(c.in);
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_TRUE(lines) << c.name << ": " << lines.error();
    EXPECT_EQ(*lines, c.lines) << c.name;
  }
}

TEST(BatchScript, PathsThatCannotStandAsOnePlainWordAreRefused) {
  // A quote would end the quoting, a line break would start a command ("del *.*"), a
  // wildcard would make the copy and del lines reach other files.
  const std::pair<std::string, const char*> cases[] = {
      {"C:\\a\"b", "a double quote"},
      {"C:\\x\ndel *.*\nrem", "a control character"},
      {"C:\\x\rdel", "a control character"},
      {"C:\\a\tb", "a control character"},
      {"C:\\a\x1a", "a control character"},
      {"C:\\da?a", "a wildcard"},
      {"C:\\*", "a wildcard"},
  };
  for (const auto& [directory, why] : cases) {
    // These values are positional, so they depend on the field order of ScriptInputs: directory,
    // program directory, archiver directory, switches, old archive, pause. The old archive is
    // asked for, the case in which copy and del lines would be written.
    auto lines = BatchScriptLines({directory, "C:\\P", "C:\\Z\\", " ", true, false});
    ASSERT_FALSE(lines) << directory;
    // The message quotes the path unchanged, line breaks included, and the reason is checked
    // separately.
    EXPECT_NE(lines.error().find(directory), std::string::npos);
    EXPECT_NE(lines.error().find(why), std::string::npos) << lines.error();
  }
  // Here the directory itself is plain and the wildcard sits in the archiver's directory.
  EXPECT_FALSE(
      BatchScriptLines({"C:\\A", "C:\\P", "C:\\Z*\\", " ", false, false}));  // any of the values
}

// An empty name and no name are different answers: "C:\" has a backslash with nothing after it and
// gives "", while a text without a backslash, even "WORK", gives nullopt.
TEST(BatchScript, ArchiveNameIsTheLastComponent) {
  EXPECT_EQ(ArchiveName("C:\\DATA\\WORK"), "WORK");
  EXPECT_EQ(ArchiveName("C:\\"), "");
  EXPECT_EQ(ArchiveName("WORK"), std::nullopt);
  EXPECT_EQ(ArchiveName(""), std::nullopt);
}

// Single digits are padded to two, so month 1 and hour 3 read "01" and "03".
TEST(BatchScript, TrackLine) {
  EXPECT_EQ(TrackLine(testing::ToTm({2026, 1, 2, 3, 4, 5})), "2026-01-02 03:04:05");
}

}  // namespace
}  // namespace bakrun::backup
