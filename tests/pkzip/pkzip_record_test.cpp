// One directory, one archive: PKZIP.EXE records the directory a backup's files come from
// in the archive comment and refuses to mix another directory's files into that archive.

#include "pkzip/archive/archive.h"
#include "pkzip_fixture.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

// The archive comment as Info-ZIP's unzip shows it.
std::string UnzipComment(const std::filesystem::path& archive) {
  ProgramRun run = RunProgram({.argv = {"unzip", "-z", archive.string()}});
  std::vector<std::string> lines = Lines(run.out);
  return lines.size() >= 2 ? lines[1] : std::string();  // after "Archive:  NAME"
}

// The whole archive comment as stored, byte for byte.
std::string StoredComment(const std::filesystem::path& archive) {
  auto opened = pkzip::Archive::OpenForReading(archive);
  return opened ? opened->Comment() : "(unreadable: " + opened.error() + ")";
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

struct OwnerCase {
  const char* what;
  std::string first;                           // the directory whose backup makes the archive
  std::function<void(const TempDir&)> change;  // of the trees, between the two runs
  std::string second;  // the directory of the second run, as its pattern spells it
  bool refused;
};

// Two directories are one only when they are one host directory: letter case is never
// folded, but a spelling that finds the same directory, or a link to it, is the same one.
TEST_F(PkzipTest, AnArchiveTakesTheBackupOfItsOwnHostDirectoryOnly) {
  const std::vector<OwnerCase> cases = {
      {"a twin in other letter case", "Photos", nullptr, "photos", true},
      {"the same directory spelt in capitals", "Music", nullptr, "MUSIC", false},
      {"a link to the directory", "Music",
       [](const TempDir& t) { fs::create_directory_symlink("Music", t.path() / "tunes"); }, "tunes",
       false},
      {"the twin of a directory that is gone", "Photos",
       [](const TempDir& t) { fs::remove_all(t.path() / "Photos"); }, "photos", true},
  };
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir trees;
    for (const char* directory : {"Photos", "photos", "Music"})
      trees.Write(std::string(directory) + "/only-" + directory + ".jpg", directory);
    auto dos = [&](const std::string& relative) { return DosPathOf(trees.path() / relative); };
    ASSERT_EQ(Pkzip({dos("a.zip"), dos(c.first) + "\\*.*"}).status, 0);
    EXPECT_EQ(StoredComment(trees.path() / "a.zip"), "Backup of " + dos(c.first));
    if (c.change) c.change(trees);
    const std::string before = trees.Read("a.zip");
    ProgramRun second = Pkzip({dos("a.zip"), dos(c.second) + "\\*.*"});
    if (c.refused) {
      EXPECT_EQ(second.status, 3);
      EXPECT_NE(
          second.err.find("holds the backup of " + dos(c.first) + ", not of " + dos(c.second)),
          std::string::npos)
          << second.err;
      EXPECT_EQ(trees.Read("a.zip"), before);
    } else {
      EXPECT_EQ(second.status, 0) << second.err;
      EXPECT_EQ(StoredComment(trees.path() / "a.zip"), "Backup of " + dos(c.first));
    }
  }
}

TEST_F(PkzipTest, AnArchiveWithoutARecordIsAdoptedBelowAComment) {
  temp.Write("a/x.txt", "x");
  temp.Write("b/y.txt", "y");
  // Made from a named file: no directory to record.
  ASSERT_EQ(Pkzip({Dos("a.zip"), Dos("a\\x.txt")}).status, 0);
  EXPECT_EQ(StoredComment(Host("a.zip")), "");
  // Spelt otherwise: the record spells the directory as the host does.
  ASSERT_EQ(Pkzip({Dos("a.zip"), Dos("B\\*.*")}).status, 0);
  EXPECT_EQ(StoredComment(Host("a.zip")), "Backup of " + Dos("b"));

  // The user's own comment is no record: the first backup keeps it and records its
  // directory below it, and another directory is refused from then on.
  ASSERT_EQ(RunShell("echo 'my notes, 2026' | zip -q -z f.zip a/x.txt", temp.path()).status, 0);
  const std::string own = StoredComment(Host("f.zip"));
  ASSERT_EQ(own.substr(0, 14), "my notes, 2026");
  ASSERT_EQ(Pkzip({Dos("f.zip"), Dos("b\\*.*")}).status, 0);
  const std::string adopted = StoredComment(Host("f.zip"));
  EXPECT_EQ(adopted, own + (own.ends_with("\n") ? "" : "\r\n") + "Backup of " + Dos("b"));
  ProgramRun other = Pkzip({Dos("f.zip"), Dos("a\\*.*")});
  EXPECT_EQ(other.status, 3);
  EXPECT_NE(other.err.find("holds the backup of " + Dos("b")), std::string::npos) << other.err;
  temp.Write("b/z.txt", "z");
  ASSERT_EQ(Pkzip({Dos("f.zip"), Dos("b\\*.*")}).status, 0);
  EXPECT_EQ(StoredComment(Host("f.zip")), adopted);
  EXPECT_EQ(ZipEntries(Host("f.zip")).size(), 3u);
}

// A host path is any bytes but '/' and NUL: a Latin-1 "caf\xE9" is no UTF-8, which libzip
// takes no comment of. The record keeps the bytes as they are, and so identifies the
// directory exactly; so does a comment of the user's own in such bytes.
TEST_F(PkzipTest, TheRecordKeepsADirectoryOfAnyBytesByteForByte) {
  const std::string latin1 = "caf\xE9";
  temp.Write(latin1 + "/menu.txt", "menu");
  temp.Write(latin1 + "/sous " + latin1 + "/recette.txt", "recette");
  temp.Write("cafe/other.txt", "other");
  struct Directory {
    std::string dos;  // relative to the temporary directory
    std::string archive;
    std::string newFile;  // written before the second run
  };
  const std::string below = latin1 + "\\sous " + latin1;
  const std::vector<Directory> directories = {
      {latin1, "top.zip", latin1 + "/new.txt"},
      {below, "below.zip", latin1 + "/sous " + latin1 + "/n.txt"},
  };
  for (const Directory& tested : directories) {
    const std::string& directory = tested.dos;
    const std::string& archive = tested.archive;
    SCOPED_TRACE(directory);
    ProgramRun first = Pkzip({"-pr", Dos(archive), Dos(directory + "\\*.*")});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string record = "Backup of " + Dos(directory);
    EXPECT_EQ(StoredComment(Host(archive)), record);
    std::string report;
    EXPECT_TRUE(UnzipTestPasses(Host(archive), &report)) << report;
    // Its own directory again, with a new file; then another directory.
    temp.Write(tested.newFile, "new");
    ProgramRun again = Pkzip({"-pr", Dos(archive), Dos(directory + "\\*.*")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(StoredComment(Host(archive)), record);
    EXPECT_TRUE(UnzipTestPasses(Host(archive), &report)) << report;
    ProgramRun other = Pkzip({"-pr", Dos(archive), Dos("cafe\\*.*")});
    EXPECT_EQ(other.status, 3);
    EXPECT_NE(other.err.find("holds the backup of " + Dos(directory)), std::string::npos)
        << other.err;
  }

  // A comment of the user's own in CP437 ("\x81ber", "über"), above the record.
  ASSERT_EQ(
      RunShell("printf '\\201ber alles' | zip -q -z own.zip cafe/other.txt", temp.path()).status,
      0);
  const std::string own = StoredComment(Host("own.zip"));
  ASSERT_EQ(own.substr(0, 10),
            "\x81"
            "ber alles");
  ProgramRun adopted = Pkzip({"-pr", Dos("own.zip"), Dos("cafe\\*.*")});
  ASSERT_EQ(adopted.status, 0) << adopted.err;
  EXPECT_EQ(StoredComment(Host("own.zip")),
            own + (own.ends_with("\n") ? "" : "\r\n") + "Backup of " + Dos("cafe"));
}

}  // namespace
}  // namespace bakrun::testing
