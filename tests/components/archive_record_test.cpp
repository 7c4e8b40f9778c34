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

}  // namespace
}  // namespace bakrun::components
