// The copies that outlive the disk, from the window: the two Options items that write
// bakrun.ini; jobs that keep and prune old versions and copy the archive off-site with a
// log line of their own (a real rclone, to a directory of drive C:); a failed copy among
// the run's failures; restoring an old version, or the off-site copy when the archive
// here is gone or fails its test; an old version in the viewer.

#include <gtest/gtest.h>

#include "app/version_chooser.h"
#include "main_window_fixture.h"
#include "platform/program_runner.h"
#include "viewer/contents_viewer.h"

namespace bakrun::testing {
namespace {

namespace fs = std::filesystem;

// Drives the window's jobs, options and restores through the fake host, while the copying is done
// by a real rclone into the temporary directory that stands for drive C:. A test calls
// StartWithCopies first, since it creates the window that the other helpers reach through w().
// Answers to modal windows are queued before the click that opens them and are used in that order,
// so a chooser answer is queued ahead of the picker answer. What the chooser listed stays in
// `offered` for the test to check afterwards.
class OffsiteCommandsTest : public MainWindowTest {
 protected:
  // GTEST_SKIP returns from SetUp and keeps the test body from running, so on a machine without
  // rclone these tests are skipped, not failed.
  void SetUp() override {
    if (!platform::FindOnPath("rclone")) GTEST_SKIP() << "rclone is not installed";
    // rclone's own configuration must never be the user's.
    temp.Write("prog/rclone.conf", "");
    // The fixture's own archiver leaves a file that already is a ZIP with a record untouched. Here
    // each run has to put a new archive in place, because old versions arise from replaced ones.
    host.archiver = [this](const FakeHost::Task&) { ReplaceArchive(); };
  }

  // As PKZIP.EXE does: a new archive, written beside the old one and renamed over it.
  void ReplaceArchive() {
    PlayArchiverInto("prog/new.tmp");
    fs::rename(temp.path() / "prog" / "new.tmp", temp.path() / "prog" / "notes.zip");
  }
  // Builds the smallest valid ZIP: an end record with no entries. After the 4-byte signature come
  // 16 zero bytes for disk numbers, counts, size and offset, then the comment length, low byte
  // first, then the comment. A 300-byte comment would give the length bytes 2C 01. The absence of
  // entries is why the log says "0 entries".
  void PlayArchiverInto(const std::string& relative) {
    const std::string comment = components::DirectoryRecord("C:\\home\\ann\\notes");
    std::string eocd("PK\x05\x06", 4);
    eocd += std::string(16, '\0');
    eocd += static_cast<char>(comment.size() & 0xFF);
    eocd += static_cast<char>(comment.size() >> 8);
    eocd += comment;
    temp.Write(relative, eocd);
  }

  // With an empty `ini` no bakrun.ini is written, so the program starts without one. The directory
  // in sch.cfg is the one job that RunJob picks by index 0.
  void StartWithCopies(const std::string& ini) {
    WriteSettings();
    fs::create_directories(temp.path() / "home" / "ann" / "notes");
    temp.Write("prog/sch.cfg", "C:\\home\\ann\\notes\r\n");
    if (!ini.empty()) temp.Write("prog/bakrun.ini", ini);
    Start();
  }
  void RunJob() {
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on to its next
    // line.
    ASSERT_TRUE(w().Combo2.SetListIndex(0));
    w().push13.Click();
  }
  // A folder that does not exist gives an empty list, so "no versions" needs no special case in
  // the tests. Subdirectories are listed too.
  std::vector<std::string> Versions(const std::string& folder) const {
    std::vector<std::string> names;
    if (!fs::is_directory(temp.path() / folder)) return names;
    for (const auto& entry : fs::directory_iterator(temp.path() / folder)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order. Sorted names make two folders comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    if (!temp.Exists("prog/bakrun.log")) return lines;
    std::string text = Read("prog/bakrun.log");
    // Only text closed by CR LF counts as a line: "a\r\nb\r\n" gives "a" and "b", and a last line
    // without its ending would be dropped.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }
  // The next modal window is the chooser: takes the choice (or cancels with -1) and
  // keeps what it offered.
  void AnswerChooser(int choice) {
    // The cast is to a reference, so it throws std::bad_cast if some other window opens at this
    // point. The list is copied before the choice, so it is kept on a cancel as well.
    host.modalScripts.push_back([this, choice](forms::Form& form) {
      auto& chooser = dynamic_cast<VersionChooser&>(form);
      offered = chooser.List1.Texts();
      if (choice < 0) return chooser.push2.Click();
      chooser.List1.SetListIndex(choice);
      chooser.push1.Click();
    });
  }
  // The name must be in the list: for a missing one the index comes out as the list's length, one
  // past the last entry.
  void Select(const std::string& name) {
    auto texts = w().List1.Texts();
    w().List1.SetListIndex(
        static_cast<int>(std::find(texts.begin(), texts.end(), name) - texts.begin()));
  }
  pk& w() { return *window; }
  std::vector<std::string> offered;
};

TEST_F(OffsiteCommandsTest, TheOptionsWriteBakrunIniAndRefuseWhatCannotBeUsed) {
  StartWithCopies("");
  struct Case {
    std::optional<std::string> answer;
    std::string ini;      // bakrun.ini after the answer
    std::string message;  // a part of the message shown; empty: none
  } destinations[] = {
      {.answer = "backup:bakrun", .ini = "[offsite]\ndestination=backup:bakrun\n", .message = ""},
      {.answer = std::nullopt, .ini = "[offsite]\ndestination=backup:bakrun\n", .message = ""},
      {.answer = "nas,pass=secret:x",
       .ini = "[offsite]\ndestination=backup:bakrun\n",
       .message = "password or key"},
      {.answer = "relative", .ini = "[offsite]\ndestination=backup:bakrun\n", .message = "neither"},
      {.answer = " C:\\media\\usb ",
       .ini = "[offsite]\ndestination=C:\\\\media\\\\usb\n",
       .message = ""},
      {.answer = "", .ini = "[offsite]\ndestination=\n", .message = ""},
  };
  for (const Case& c : destinations) {
    host.messages.clear();
    host.inputAnswers = {c.answer};
    w().menuoffsite.Click();
    EXPECT_EQ(Read("prog/bakrun.ini"), c.ini) << c.answer.value_or("(cancelled)");
    if (c.message.empty()) {
      EXPECT_TRUE(host.messages.empty()) << host.messages[0];
    } else {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_NE(host.messages[0].find(c.message), std::string::npos) << host.messages[0];
    }
  }
  // Index 1 is the second opening of the box, the first one after a destination had been set.
  EXPECT_EQ(host.inputDefaults[1], "backup:bakrun");  // the box offers what is set

  Case keeps[] = {
      {.answer = "3", .ini = "keep=3\n", .message = ""},
      {.answer = "100", .ini = "keep=3\n", .message = "0 to 99"},
      {.answer = "-1", .ini = "keep=3\n", .message = "0 to 99"},
      {.answer = "two", .ini = "keep=3\n", .message = "0 to 99"},
      {.answer = std::nullopt, .ini = "keep=3\n", .message = ""},
      {.answer = " 0 ", .ini = "keep=0\n", .message = ""},
  };
  for (const Case& c : keeps) {
    host.messages.clear();
    host.inputAnswers = {c.answer};
    w().menukeep.Click();
    const std::string ini = Read("prog/bakrun.ini");
    // The newline at the end of c.ini is part of the search, so "keep=3" cannot match a longer
    // number such as "keep=30".
    EXPECT_NE(ini.find("[versions]\n" + c.ini), std::string::npos) << ini;
    EXPECT_EQ(host.messages.empty(), c.message.empty()) << c.answer.value_or("(cancelled)");
  }

  // A destination set while rclone is missing is kept, and the user told.
  host.missingPrograms = {"rclone"};
  host.messages.clear();
  host.inputAnswers = {"backup:"};
  w().menuoffsite.Click();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("rclone is not installed"), std::string::npos);
  EXPECT_NE(Read("prog/bakrun.ini").find("destination=backup:\n"), std::string::npos);
}

// The first job finds no archive to keep, and the next three each replace one. That makes three
// versions, of which keep=2 leaves two.
TEST_F(OffsiteCommandsTest, EveryGoodJobKeepsPrunesAndCopiesWithALineOfItsOwn) {
  StartWithCopies("[offsite]\ndestination=C:\\\\usb\\\\new\n[versions]\nkeep=2\n");
  for (int job = 0; job < 4; ++job) {
    RunJob();
    host.AdvanceTime(1000);
    ASSERT_TRUE(host.messages.empty()) << host.messages[0];
  }
  const auto kept = Versions("prog/versions");
  ASSERT_EQ(kept.size(), 2u);
  // Equal lists show that pruning reaches the copy too: a version dropped here must not linger
  // off-site. The destination directory does not exist beforehand, so the copy has to create it.
  EXPECT_EQ(Versions("usb/new/versions"), kept);
  EXPECT_EQ(Versions("usb/new"), (std::vector<std::string>{"notes.zip", "versions"}));
  EXPECT_EQ(Read("usb/new/notes.zip"), Read("prog/notes.zip"));
  for (const std::string& version : kept) {
    EXPECT_EQ(Read("usb/new/versions/" + version), Read("prog/versions/" + version));
  }
  // "Current backups" lists the archive alone.
  EXPECT_EQ(w().List1.Texts(), (std::vector<std::string>{"notes.zip"}));
  const auto lines = LogLines();
  // Four jobs with two lines each: the job at the even index, its off-site copy at the odd one
  // after it.
  ASSERT_EQ(lines.size(), 8u);
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_NE(lines[i].find("| ok | C:\\home\\ann\\notes | C:\\prog\\notes.zip, 0 entries"),
              std::string::npos)
        << lines[i];
    EXPECT_NE(
        lines[i + 1].find("| ok | C:\\home\\ann\\notes | off-site copy to C:\\usb\\new: notes.zip"),
        std::string::npos)
        << lines[i + 1];
  }
  EXPECT_NE(lines.back().find("and 2 old versions, checked by md5"), std::string::npos);
  // rclone was told the configuration beside the program, and asks nothing.
  ASSERT_FALSE(host.hostPrograms.empty());
  for (const auto& run : host.hostPrograms) {
    EXPECT_EQ(run.program, "rclone");
    // rclone runs as a program of the real machine, so it gets the real path and not one on drive
    // C:.
    EXPECT_EQ(run.arguments[1], (temp.path() / "prog" / "rclone.conf").string());
  }
}

TEST_F(OffsiteCommandsTest, AFailedCopyIsAFailureOfTheRunAndTouchesNothingHere) {
  temp.Write("usb", "a file where the destination's directory should be");
  StartWithCopies("[offsite]\ndestination=C:\\\\usb\\\\bakrun\n[versions]\nkeep=1\n");
  RunJob();
  host.AdvanceTime(1000);
  RunJob();
  const auto lines = LogLines();
  // Each run logs its job and then its copy, so index 3 is the second run's failed copy.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[3].find(
                "| failed | C:\\home\\ann\\notes | the off-site copy to C:\\usb\\bakrun failed: "),
            std::string::npos)
      << lines[3];
  ASSERT_EQ(host.messages.size(), 2u);  // one message after each run
  EXPECT_NE(
      host.messages[1].find("C:\\home\\ann\\notes: the off-site copy to C:\\usb\\bakrun failed"),
      std::string::npos)
      << host.messages[1];
  // The archive and its version are as the job left them.
  EXPECT_EQ(Versions("prog/versions").size(), 1u);
  EXPECT_TRUE(temp.Exists("prog/notes.zip"));

  // rclone missing: the same failure, in rclone's absence.
  host.missingPrograms = {"rclone"};
  host.messages.clear();
  RunJob();
  EXPECT_NE(LogLines().back().find(
                "the off-site copy to C:\\usb\\bakrun failed: rclone is not installed"),
            std::string::npos)
      << LogLines().back();
}

// The first run has nothing to keep, the failed one must add nothing, and the third keeps the
// archive made by the first. Hence none after two runs and one after three.
TEST_F(OffsiteCommandsTest, AFailedJobKeepsNoVersionOfAnArchiveItDidNotReplace) {
  StartWithCopies("[versions]\nkeep=3\n");
  RunJob();
  host.taskExitStatus = 1;  // the archiver fails: the archive stays as it was
  RunJob();
  EXPECT_TRUE(Versions("prog/versions").empty());
  host.taskExitStatus = 0;
  RunJob();
  EXPECT_EQ(Versions("prog/versions").size(), 1u);
}

TEST_F(OffsiteCommandsTest, RestorePicksAnOldVersionNewestFirst) {
  StartWithCopies("[versions]\nkeep=2\n");
  temp.Write("prog/PKUNZIP.EXE", "the restorer");
  RunJob();
  host.AdvanceTime(1000);
  // The single job above leaves no version of its own, so these two and the current archive are
  // the whole list. They are written oldest first, while the chooser must show the newest first,
  // which puts the older one at index 2.
  temp.Write("prog/versions/notes.2026-12-28_040506.zip", "older");
  temp.Write("prog/versions/notes.2026-12-29_040506.zip", "newer");
  w().ListArchives();
  Select("notes.zip");
  AnswerChooser(2);
  AnswerPicker("C:\\restored\\");
  std::string script;
  host.onTaskEnd = [&](const FakeHost::Task&) { script = Read("prog/BAKRUN.bat"); };
  w().menurestore.Click();
  EXPECT_EQ(offered, (std::vector<std::string>{"notes.zip (the current archive)",
                                               "notes.zip of 2026-12-29 04:05:06",
                                               "notes.zip of 2026-12-28 04:05:06"}));
  EXPECT_NE(script.find(" C:\\prog\\versions\\notes.2026-12-28_040506.zip C:\\restored\\"),
            std::string::npos)
      << script;

  // Cancelled: nothing restored.
  host.tasks.clear();
  Select("notes.zip");
  AnswerChooser(-1);
  w().menurestore.Click();
  EXPECT_TRUE(host.tasks.empty());
}

TEST_F(OffsiteCommandsTest, RestoreFetchesTheOffsiteCopyWhenTheArchiveHereIsGone) {
  StartWithCopies("[offsite]\ndestination=C:\\\\usb\n");
  temp.Write("prog/PKUNZIP.EXE", "the restorer");
  PlayArchiverInto("usb/notes.zip");
  temp.Write("usb/versions/notes.2026-12-29_040506.zip", "an old one");
  // Must not turn up in the chooser, which offers only the archive and its version.
  temp.Write("usb/readme.txt", "not an archive");
  w().ListArchives();
  ASSERT_EQ(w().List1.Count(), 0);  // a new machine: nothing here
  AnswerChooser(0);
  AnswerPicker("C:\\restored\\");
  std::string script;
  host.onTaskEnd = [&](const FakeHost::Task&) { script = Read("prog/BAKRUN.bat"); };
  w().menurestore.Click();
  EXPECT_EQ(offered, (std::vector<std::string>{"off-site: notes.zip",
                                               "off-site: notes.zip of 2026-12-29 04:05:06"}));
  EXPECT_EQ(Read("prog/notes.zip"), Read("usb/notes.zip"));
  // No partial download may remain once the archive has its final name.
  EXPECT_FALSE(temp.Exists("prog/notes.zip.partial"));
  EXPECT_EQ(w().List1.Texts(), (std::vector<std::string>{"notes.zip"}));
  EXPECT_NE(script.find(" C:\\prog\\notes.zip C:\\restored\\"), std::string::npos) << script;
}

TEST_F(OffsiteCommandsTest, AnArchiveThatFailsItsTestIsSetAsideForTheOffsiteCopy) {
  StartWithCopies("[offsite]\ndestination=C:\\\\usb\n");
  // PKUNZIP's test finds the archive here broken.
  temp.Write(
      "prog/PKUNZIP.EXE",
      "#!/bin/sh\n[ \"$1\" = -t ] && [ \"$2\" = 'C:\\prog\\notes.zip' ] && exit 3\nexit 0\n");
  // The script is really executed, so it needs the execute permission.
  fs::permissions(temp.path() / "prog" / "PKUNZIP.EXE", fs::perms::owner_all);
  temp.Write("prog/notes.zip", "broken here");
  PlayArchiverInto("usb/notes.zip");
  w().ListArchives();
  Select("notes.zip");
  AnswerChooser(0);
  AnswerPicker("C:\\restored\\");
  w().menurestore.Click();
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered[0], "the off-site copy of notes.zip (the one here fails its test)");
  EXPECT_EQ(Read("prog/notes.zip"), Read("usb/notes.zip"));
  EXPECT_EQ(Read("prog/notes.zip.broken"), "broken here");
  ASSERT_FALSE(host.messages.empty());
  EXPECT_NE(host.messages[0].find("failed its test and is kept as C:\\prog\\notes.zip.broken"),
            std::string::npos);
}

TEST_F(OffsiteCommandsTest, TheViewerOpensAnOldVersion) {
  StartWithCopies("[versions]\nkeep=2\n");
  RunJob();
  host.AdvanceTime(1000);
  RunJob();
  const auto kept = Versions("prog/versions");
  // Two jobs make one version: the archive of the first, replaced by the second.
  ASSERT_EQ(kept.size(), 1u);
  Select("notes.zip");
  // Unlike the restore list, this one does not begin with the current archive, so index 0 is
  // already the old version.
  AnswerChooser(0);
  w().menuoldversion.Click();
  ASSERT_NE(w().Viewer(), nullptr);
  w().Viewer()->LoadEntries();
  EXPECT_EQ(w().Viewer()->ZipInfo1.ZipFile(), "C:\\prog\\versions\\" + kept[0]);
}

}  // namespace
}  // namespace bakrun::testing
