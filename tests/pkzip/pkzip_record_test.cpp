// One directory, one archive: PKZIP.EXE records the directory a backup's files come from
// in the archive comment and refuses to mix another directory's files into that archive.

#include "pkzip_fixture.h"

namespace bakrun::testing {
namespace {

// The archive comment as Info-ZIP's unzip shows it.
std::string UnzipComment(const std::filesystem::path& archive) {
  ProgramRun run = RunProgram({.argv = {"unzip", "-z", archive.string()}});
  std::vector<std::string> lines = Lines(run.out);
  return lines.size() >= 2 ? lines[1] : std::string();  // after "Archive:  NAME"
}

TEST_F(PkzipTest, AnArchiveRecordsItsDirectoryAndRefusesAnotherOne) {
  temp.Write("work/notes/plan.txt", "work plan\r\n");
  temp.Write("home/notes/plan.txt", "home plan\r\n");
  ASSERT_EQ(Pkzip({Dos("notes.zip"), Dos("work\\notes\\*.*")}).status, 0);
  const std::string record = "Backup of " + Dos("work\\notes");
  EXPECT_EQ(UnzipComment(Host("notes.zip")), record);

  // An update keeps the record, also when the directory is spelt in other letter case.
  temp.Write("work/notes/more.txt", "more\r\n");
  ProgramRun again = Pkzip({Dos("notes.zip"), Dos("WORK\\NOTES\\*.*")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(UnzipComment(Host("notes.zip")), record);
  EXPECT_EQ(ZipEntries(Host("notes.zip")).size(), 2u);

  // The other directory of the same name is refused and the archive stays as it was.
  const std::string before = temp.Read("notes.zip");
  ProgramRun other = Pkzip({Dos("notes.zip"), Dos("home\\notes\\*.*")});
  EXPECT_EQ(other.status, 3);
  EXPECT_NE(other.err.find("holds the backup of " + Dos("work\\notes")), std::string::npos)
      << other.err;
  EXPECT_EQ(temp.Read("notes.zip"), before);
  EXPECT_EQ(UnzipContent(Host("notes.zip"), "plan.txt"), "work plan\r\n");
}

TEST_F(PkzipTest, AnArchiveWithoutARecordIsAdoptedAndAForeignCommentIsLeftAlone) {
  temp.Write("a/x.txt", "x");
  temp.Write("b/y.txt", "y");
  // Made from a named file: no directory to record.
  ASSERT_EQ(Pkzip({Dos("a.zip"), Dos("a\\x.txt")}).status, 0);
  EXPECT_EQ(UnzipComment(Host("a.zip")), "");
  ASSERT_EQ(Pkzip({Dos("a.zip"), Dos("b\\*.*")}).status, 0);
  EXPECT_EQ(UnzipComment(Host("a.zip")), "Backup of " + Dos("b"));

  // Another program's comment is no record: kept, and it claims nothing.
  ASSERT_EQ(RunShell("echo 'my own words' | zip -q -z f.zip a/x.txt", temp.path()).status, 0);
  ASSERT_EQ(Pkzip({Dos("f.zip"), Dos("b\\*.*")}).status, 0);
  EXPECT_EQ(UnzipComment(Host("f.zip")), "my own words");
}

}  // namespace
}  // namespace bakrun::testing
