// The off-site copy through a real rclone to a host directory: what destinations rclone
// is given, its options and failures in our words, the archive and its versions sent
// as one set, checked before they take their names, and fetched back the same way.

#include "backup/offsite_copy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/program_runner.h"
#include "support/temp_dir.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;
using backup::RcloneRun;

// Each row gives a typed destination and either the exact text rclone must receive or a fragment
// of the refusal. Outer blanks are dropped, mapped drives become host paths, and remotes pass
// through as typed. Relative paths, leading dashes and inline secrets are refused.
TEST(RcloneDestination, TakesRemotesAndFullDirectoriesAndRefusesTheRest) {
  TempDir temp;
  platform::DosDrives drives;
  drives.MapDrive('C', "/");
  drives.MapDrive('E', temp.path());
  struct Case {
    std::string typed;
    std::string rclone;   // empty: refused
    std::string because;  // a part of the reason
  } cases[] = {
      {.typed = "backup:bakrun", .rclone = "backup:bakrun", .because = ""},
      {.typed = "  backup:  ", .rclone = "backup:", .because = ""},
      {.typed = "my nas:/srv/backups/ann", .rclone = "my nas:/srv/backups/ann", .because = ""},
      {.typed = "/media/usb/bakrun", .rclone = "/media/usb/bakrun", .because = ""},
      {.typed = "E:\\offsite", .rclone = (temp.path() / "offsite").string(), .because = ""},
      {.typed = "e:", .rclone = temp.path().string(), .because = ""},
      {.typed = "C:\\media\\usb", .rclone = "/media/usb", .because = ""},
      // A drive the table does not know is an rclone remote of that name.
      {.typed = "Q:\\x", .rclone = "Q:\\x", .because = ""},
      {.typed = ":sftp,host=nas,user=ann:backups",
       .rclone = ":sftp,host=nas,user=ann:backups",
       .because = ""},
      {.typed = "", .rclone = "", .because = "no off-site destination"},
      {.typed = "backups", .rclone = "", .because = "neither an rclone remote"},
      {.typed = "./backups", .rclone = "", .because = "neither an rclone remote"},
      {.typed = "--config=/tmp/evil:x", .rclone = "", .because = "rclone would take as an option"},
      {.typed = "-q:x", .rclone = "", .because = "rclone would take as an option"},
      {.typed = ":sftp,host=nas,pass=Hcv4JHTZ:backups", .rclone = "", .because = "password or key"},
      {.typed = "nas,PASSWORD=x:backups", .rclone = "", .because = "password or key"},
      {.typed = ":s3,access_key_id=A,secret_access_key=B:bucket",
       .rclone = "",
       .because = "password or key"},
      {.typed = ":azureblob,account=a,key=B:c", .rclone = "", .because = "password or key"},
      {.typed = ":drive,token='{}':x", .rclone = "", .because = "password or key"},
  };
  for (const Case& c : cases) {
    auto rclone = backup::RcloneDestination(c.typed, drives);
    if (c.rclone.empty()) {
      // The message reads *rclone only when the assertion fails, which is just when there is a
      // value to read. Once it holds, error() below is valid.
      ASSERT_FALSE(rclone) << c.typed << " gave " << *rclone;
      EXPECT_NE(rclone.error().find(c.because), std::string::npos) << rclone.error();
      // A refusal must not repeat the password that was typed, since the reason may be shown or
      // logged. The check runs on every refused row, though one row alone contains this text.
      EXPECT_EQ(rclone.error().find("Hcv4JHTZ"), std::string::npos) << rclone.error();
    } else {
      ASSERT_TRUE(rclone) << c.typed << ": " << rclone.error();
      EXPECT_EQ(*rclone, c.rclone);
    }
  }
}

// The configuration pair must come first and in this order, because its path is the value of the
// option before it. The other options may stand anywhere in the list.
TEST(RcloneOptions, NeverAskAndBoundEveryRun) {
  const auto options = backup::RcloneOptions("/prog/rclone.conf");
  // An assertion rather than an expectation, as the two lines below index the list.
  ASSERT_GE(options.size(), 2u);
  EXPECT_EQ(options[0], "--config");
  EXPECT_EQ(options[1], "/prog/rclone.conf");
  for (const char* bound : {"--ask-password=false", "--contimeout=15s", "--timeout=30s",
                            "--retries=1", "--low-level-retries=1"}) {
    EXPECT_NE(std::find(options.begin(), options.end(), bound), options.end()) << bound;
  }
  // An empty path leaves the option out altogether, so rclone falls back on its default
  // configuration file.
  const auto own = backup::RcloneOptions("");
  EXPECT_EQ(std::find(own.begin(), own.end(), "--config"), own.end());
}

// The rows go from the outer cause inwards: never started, stopped by us, then rclone's last
// non-blank line, and the exit status only when rclone printed nothing. In the four-line row the
// last line has a time but no level, so only the time is cut. In the permission row both the time
// and "ERROR :" go, and the blank line after it is passed over.
TEST(RcloneFailure, GivesRclonesLastWordsWithoutTimeAndLevel) {
  auto run = [](bool started, bool stopped, std::optional<int> status, std::string err) {
    RcloneRun r;
    r.started = started;
    r.stopped = stopped;
    r.exitStatus = status;
    r.err = std::move(err);
    return r;
  };
  struct Case {
    RcloneRun run;
    std::string words;
  } cases[] = {
      {.run = RcloneRun{}, .words = "rclone is not installed"},
      {.run = run(true, true, std::nullopt, ""),
       .words = "stopped, as the program ended while rclone ran"},
      {.run =
           run(true, false, 1,
               "2027/01/03 20:19:42 ERROR : sftp://a@b/y/: Discarding closed SSH connection\n"
               "2027/01/03 20:20:02 ERROR : big.bin: Failed to copy: connection lost\n"
               "2027/01/03 20:20:02 ERROR : Attempt 1/1 failed with 1 errors and: lost\n"
               "2027/01/03 20:20:02 Failed to copyto: Update ReadFrom failed: connection lost\n"),
       .words = "Failed to copyto: Update ReadFrom failed: connection lost"},
      {.run = run(true, false, 1, "2027/01/03 20:19:42 ERROR : a.zip: permission denied\n\n"),
       .words = "a.zip: permission denied"},
      {.run = run(true, false, 7, ""), .words = "rclone ended with status 7"},
  };
  for (const Case& c : cases) EXPECT_EQ(backup::RcloneFailure(c.run), c.words);
}

// A slash is added only between two path parts. After "backup:" it would turn a relative path into
// an absolute one on remotes such as sftp, a base that already ends in a slash gets no second one,
// and an empty name leaves the base unchanged.
TEST(RemoteJoin, AddsOneSlashWhereNeeded) {
  EXPECT_EQ(backup::RemoteJoin("backup:", "a.zip"), "backup:a.zip");
  EXPECT_EQ(backup::RemoteJoin("backup:bak", "versions/a.zip"), "backup:bak/versions/a.zip");
  EXPECT_EQ(backup::RemoteJoin("/media/usb/", "a.zip"), "/media/usb/a.zip");
  EXPECT_EQ(backup::RemoteJoin("backup:bak", ""), "backup:bak");
}

// rclone itself, run to its end; `after` may act on the destination once a run is over.
class OffsiteCopyTest : public ::testing::Test {
 protected:
  OffsiteCopyTest() : files(drives) {
    // The drive is mapped after files was built from drives, so the C: paths in these tests rely
    // on files seeing later changes to drives.
    drives.MapDrive('C', temp.path());
    fs::create_directories(temp.path() / "prog" / "versions");
    EXPECT_TRUE(drives.SetCurrentDirectory("C:\\prog"));
  }

  // Stands in for the program's own runner: it launches rclone, waits for it to end and returns
  // its status and output. Both early returns leave started false, which callers report as rclone
  // not being installed.
  RcloneRun Run(const std::vector<std::string>& arguments) {
    // Recorded before the launch is tried, so runs also holds attempts that never started.
    runs.push_back(arguments);
    RcloneRun run;
    auto launch = platform::ResolveHostProgram("rclone", arguments, drives);
    if (!launch) return run;
    platform::CapturedOutput output;
    launch->outputDescriptor = output.OutputDescriptor();
    launch->errorDescriptor = output.ErrorDescriptor();
    launch->emptyInput = true;
    auto pid = platform::Spawn(*launch);
    if (!pid) return run;
    run.started = true;
    // The wait polls every 2 ms until the process is no longer in use. Status and captured text
    // are read only after that, so they are complete. There is no time limit here; the bounds in
    // the options keep a stuck transfer from holding up the test.
    platform::TaskTable tasks;
    tasks.Add(*pid);
    while (tasks.ModuleUsage(*pid) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    run.exitStatus = tasks.ExitStatus(*pid);
    run.out = output.Output();
    run.err = output.Error();
    // The hook acts after rclone has ended but before OffsiteCopy sees the result, so it can
    // change a file between its transfer and the check that follows.
    if (after) after(arguments);
    return run;
  }

  // Builds a new object on each call, so nothing carries over between jobs except the files on
  // disk and runs. The callback holds this, so the copy must not outlive the fixture.
  backup::OffsiteCopy Copy() {
    // A configuration of its own, so that the user's is never read.
    return backup::OffsiteCopy(files, destination.string(),
                               backup::RcloneOptions((temp.path() / "rclone.conf").string()),
                               [this](const std::vector<std::string>& a) { return Run(a); });
  }
  // Reads the version list from disk at the time of the call, so files must be put in place,
  // renamed or removed before it.
  std::vector<backup::ArchiveVersion> Versions() {
    return backup::ListVersions(files, "C:\\prog", "notes.zip");
  }
  // Names the target of each transfer in order. The target is the last argument of a copyto run,
  // so a path ending in bakrun/notes.zip.partial gives notes.zip.partial; runs with other commands
  // are passed over.
  std::vector<std::string> Sent() const {
    std::vector<std::string> targets;
    for (const auto& run : runs) {
      auto copyto = std::find(run.begin(), run.end(), "copyto");
      if (copyto != run.end()) targets.push_back(fs::path(run.back()).filename().string());
    }
    return targets;
  }
  // Maps every regular file below the destination, by relative path, to its contents. Comparing
  // the whole map therefore also shows up leftover partial files. The directory must exist, or the
  // iterator throws.
  std::map<std::string, std::string> Destination() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(destination)) {
      if (entry.is_regular_file()) {
        found[fs::relative(entry.path(), destination).string()] =
            temp.Read(fs::relative(entry.path(), temp.path()).string());
      }
    }
    return found;
  }

  // Skipping here keeps the test body from running, and applies to every test of the fixture, even
  // the one that launches nothing.
  void SetUp() override {
    if (!platform::FindOnPath("rclone")) GTEST_SKIP() << "rclone is not installed";
  }

  // The order of these members matters: files is built from drives, and destination from the path
  // of temp, so each must be declared after what it uses.
  TempDir temp;
  platform::DosDrives drives;
  platform::DosFiles files;
  fs::path destination = temp.path() / "usb" / "new" / "bakrun";
  std::vector<std::vector<std::string>> runs;
  std::function<void(const std::vector<std::string>&)> after;
};

// The destination starts with a stale version of this archive, a version of another archive and a
// file of the user's. Only the first may disappear.
TEST_F(OffsiteCopyTest, SendsTheArchiveAndItsVersionsAsOneSetByteForByte) {
  temp.Write("prog/notes.zip", "state 3");
  temp.Write("prog/versions/notes.2026-12-29_040506.zip", "state 2");
  temp.Write("prog/versions/notes.2026-12-28_040506.zip", "state 1");
  temp.Write("usb/new/bakrun/versions/other.2026-12-01_000000.zip", "another archive's");
  temp.Write("usb/new/bakrun/versions/notes.2026-12-01_000000.zip", "pruned here");
  temp.Write("usb/new/bakrun/readme.txt", "the user's own");
  auto sent = Copy().SendArchive("C:\\prog\\notes.zip", "notes.zip", "C:\\prog", Versions());
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sent->versions, 2u);
  EXPECT_EQ(sent->checkedBy, "md5");
  EXPECT_EQ(Destination(), (std::map<std::string, std::string>{
                               {"notes.zip", "state 3"},
                               {"readme.txt", "the user's own"},
                               {"versions/notes.2026-12-28_040506.zip", "state 1"},
                               {"versions/notes.2026-12-29_040506.zip", "state 2"},
                               {"versions/other.2026-12-01_000000.zip", "another archive's"}}));

  // The next job: state 3 became a version, state 1 was pruned. The destination's
  // archive is that version, renamed there: only the new archive travels.
  fs::rename(temp.path() / "prog" / "notes.zip",
             temp.path() / "prog" / "versions" / "notes.2026-12-30_040506.zip");
  fs::remove(temp.path() / "prog" / "versions" / "notes.2026-12-28_040506.zip");
  temp.Write("prog/notes.zip", "state 4");
  // Forgets the first job's runs, so that Sent below covers the second job alone.
  runs.clear();
  sent = Copy().SendArchive("C:\\prog\\notes.zip", "notes.zip", "C:\\prog", Versions());
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"notes.zip.partial"}));
  EXPECT_EQ(Destination(), (std::map<std::string, std::string>{
                               {"notes.zip", "state 4"},
                               {"readme.txt", "the user's own"},
                               {"versions/notes.2026-12-29_040506.zip", "state 2"},
                               {"versions/notes.2026-12-30_040506.zip", "state 3"},
                               {"versions/other.2026-12-01_000000.zip", "another archive's"}}));
  // Every run starts with the options, and hands paths on after "--".
  for (const auto& run : runs) {
    EXPECT_EQ(run[0], "--config");
    // The "--" ends option parsing, so a path that begins with a dash is still taken as a path.
    EXPECT_NE(std::find(run.begin(), run.end(), "--"), run.end());
  }
}

TEST_F(OffsiteCopyTest, ATransferThatComesOutWrongNeverTakesTheArchivesName) {
  temp.Write("prog/notes.zip", "the new archive");
  temp.Write("usb/new/bakrun/notes.zip", "the last good copy");
  // Something between here and there changes a byte, or cuts the file short.
  for (const char* damage : {"append", "cut"}) {
    // The archive is 15 bytes long: appending makes it 16 and cutting leaves 3, so both changes
    // show in the size. Only copyto runs are touched, because the partial file is there to damage
    // after them.
    after = [&](const std::vector<std::string>& run) {
      if (std::find(run.begin(), run.end(), "copyto") == run.end()) return;
      const fs::path partial = destination / "notes.zip.partial";
      if (std::string(damage) == "append") {
        std::ofstream(partial, std::ios::app) << "!";
      } else {
        fs::resize_file(partial, 3);
      }
    };
    auto sent = Copy().SendArchive("C:\\prog\\notes.zip", "notes.zip", "C:\\prog", {});
    ASSERT_FALSE(sent) << damage;
    EXPECT_NE(sent.error().find("notes.zip.partial"), std::string::npos) << sent.error();
    EXPECT_EQ(temp.Read("usb/new/bakrun/notes.zip"), "the last good copy") << damage;
    EXPECT_EQ(temp.Read("prog/notes.zip"), "the new archive");
  }
  // A same-sized change is caught by the hash.
  after = [&](const std::vector<std::string>& run) {
    if (std::find(run.begin(), run.end(), "copyto") == run.end()) return;
    // Also 15 bytes, with only the last letter changed, so a comparison of sizes alone would let
    // it through.
    std::ofstream(destination / "notes.zip.partial", std::ios::trunc) << "the new archivE";
  };
  auto sent = Copy().SendArchive("C:\\prog\\notes.zip", "notes.zip", "C:\\prog", {});
  ASSERT_FALSE(sent);
  EXPECT_NE(sent.error().find("differs"), std::string::npos) << sent.error();
  EXPECT_EQ(temp.Read("usb/new/bakrun/notes.zip"), "the last good copy");
}

// Listing covers one level and leaves directories out: versions exists beside notes.zip, yet one
// entry is expected. A folder that does not exist counts as empty rather than as an error.
TEST_F(OffsiteCopyTest, FetchesBackCheckedAndListsWhatIsThere) {
  temp.Write("usb/new/bakrun/notes.zip", "off-site archive");
  temp.Write("usb/new/bakrun/versions/notes.2026-12-29_040506.zip", "off-site version");
  auto top = Copy().ListFiles("");
  ASSERT_TRUE(top) << top.error();
  ASSERT_EQ(top->size(), 1u);
  EXPECT_EQ((*top)[0].name, "notes.zip");
  auto missing = Copy().ListFiles("no such folder");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_TRUE(missing->empty());

  ASSERT_TRUE(Copy().Fetch("notes.zip", "C:\\prog\\notes.zip"));
  EXPECT_EQ(temp.Read("prog/notes.zip"), "off-site archive");
  ASSERT_TRUE(Copy().Fetch("versions/notes.2026-12-29_040506.zip",
                           "C:\\prog\\versions\\notes.2026-12-29_040506.zip"));
  EXPECT_EQ(temp.Read("prog/versions/notes.2026-12-29_040506.zip"), "off-site version");

  temp.Write("prog/notes.zip", "what was here");
  // Damages the local partial file this time, making 17 bytes of the 16 sent. The fetch must fail,
  // keep the earlier local file and remove the partial one.
  after = [&](const std::vector<std::string>& run) {
    if (std::find(run.begin(), run.end(), "copyto") != run.end()) {
      std::ofstream(temp.path() / "prog" / "notes.zip.partial", std::ios::app) << "!";
    }
  };
  EXPECT_FALSE(Copy().Fetch("notes.zip", "C:\\prog\\notes.zip"));
  EXPECT_EQ(temp.Read("prog/notes.zip"), "what was here");
  EXPECT_FALSE(temp.Exists("prog/notes.zip.partial"));
  EXPECT_FALSE(Copy().Fetch("gone.zip", "C:\\prog\\gone.zip"));
  EXPECT_FALSE(temp.Exists("prog/gone.zip"));
}

// The runner returns a default RcloneRun, whose started is false, so the failure comes out in the
// same words as in RcloneFailure. Nothing else creates the destination in this test, so its
// absence shows that the copy did not make it either.
TEST_F(OffsiteCopyTest, WithoutRcloneNothingIsSent) {
  temp.Write("prog/notes.zip", "archive");
  backup::OffsiteCopy copy(files, destination.string(), {},
                           [](const std::vector<std::string>&) { return RcloneRun{}; });
  auto sent = copy.SendArchive("C:\\prog\\notes.zip", "notes.zip", "C:\\prog", {});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), "rclone is not installed");
  EXPECT_FALSE(fs::exists(destination));
}

}  // namespace
}  // namespace bakrun::testing
