// The record of an archive's directory is the last line of its comment: found there below
// the user's own text, and never in text that only looks like it.

#include "components/archive_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bakrun::components {
namespace {

TEST(ArchiveRecord, TheLastLineOfTheCommentIsTheRecord) {
  struct Case {
    const char* what;
    std::string comment;
    std::optional<std::string> recorded;
  } cases[] = {
      {"the record alone", "Backup of C:\\home\\notes", "C:\\home\\notes"},
      {"below the user's text", "my notes, 2026\r\nBackup of C:\\home\\notes", "C:\\home\\notes"},
      {"below LF lines", "a\nb\nBackup of D:\\x", "D:\\x"},
      {"a line end after it", "Backup of C:\\x\r\n", "C:\\x"},
      {"any bytes", "Backup of C:\\caf\xE9", "C:\\caf\xE9"},
      {"no comment", "", std::nullopt},
      {"the user's text alone", "my notes, 2026", std::nullopt},
      {"a record above other text", "Backup of C:\\x\r\nmy notes", std::nullopt},
      {"no DOS path", "Backup of my holiday", std::nullopt},
      {"a path without its root", "Backup of C:x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordedDirectory(c.comment), c.recorded) << c.what;
}

TEST(ArchiveRecord, ACommentGetsTheRecordBelowItsOwnText) {
  EXPECT_EQ(CommentWithRecord("", "C:\\a"), "Backup of C:\\a");
  EXPECT_EQ(CommentWithRecord("mine", "C:\\a"), "mine\r\nBackup of C:\\a");
  EXPECT_EQ(CommentWithRecord("mine\n", "C:\\a"), "mine\nBackup of C:\\a");
  for (const char* comment : {"", "mine", "mine\r\n", "Backup of nothing"})
    EXPECT_EQ(RecordedDirectory(CommentWithRecord(comment, "C:\\a\\b")), "C:\\a\\b") << comment;
  EXPECT_TRUE(Recordable("C:\\caf\xE9"));
  EXPECT_FALSE(Recordable("C:\\two\nlines"));
}

// A damaged end cut the comment short: it was this directory's record when what survives
// begins the record, as its last line, at the place the stated length leaves for it.
TEST(ArchiveRecord, ARecordCutShortIsMendedOnlyForItsOwnDirectory) {
  const std::string record = "Backup of C:\\home\\notes";
  const std::size_t length = record.size();
  const std::string own = "my notes\r\n" + record;
  struct Case {
    const char* what;
    std::string surviving;
    std::size_t stated;
    std::optional<std::string> mended;
  } cases[] = {
      {"one byte lost", record.substr(0, length - 1), length, record},
      {"most of the path lost", record.substr(0, 12), length, record},
      {"below the user's text", own.substr(0, own.size() - 3), own.size(), own},
      {"another directory of that length", "Backup of C:\\home\\nobe", length, std::nullopt},
      {"a stated length of another record", record.substr(0, length - 1), length + 1, std::nullopt},
      {"too little left to tell", "Backup", length, std::nullopt},
      {"no line break above it", "my notesXXBackup of C:\\h", own.size(), std::nullopt},
      {"nothing lost", record, length, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MendedRecord(c.surviving, c.stated, "C:\\home\\notes"), c.mended) << c.what;
}

}  // namespace
}  // namespace bakrun::components
