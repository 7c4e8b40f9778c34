// Whole-file replaces where things go wrong: a writer killed mid-write, a directory that
// takes no new file, a copy of a private archive.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "platform/dos_files.h"
#include "support/fake_host.h"

namespace bakrun::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

class DosFilesReplaceTest : public ::testing::Test {
 protected:
  DosFilesReplaceTest() : files(drives) { drives.MapDrive('C', temp.path()); }

  // Names in the directory other than the ones given.
  std::set<std::string> OthersIn(const fs::path& directory, const std::set<std::string>& known) {
    std::set<std::string> others;
    for (auto& entry : fs::directory_iterator(directory)) {
      std::string name = entry.path().filename().string();
      if (!known.count(name)) others.insert(name);
    }
    return others;
  }

  TempDir temp;
  DosDrives drives;
  DosFiles files;
};

// A child process that waits until the test ends it; `before` runs in it first.
class WaitingChild {
 public:
  explicit WaitingChild(const std::function<void()>& before = [] {}) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      before();
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      (void)!::read(hold[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    hold_ = hold[1];
  }
  ~WaitingChild() {
    ::close(hold_);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
};

pid_t DeadProcess() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(DosFilesReplaceTest, AWriterKilledMidWriteLeavesNothingOnceTheFileIsWrittenAgain) {
  temp.Write("sch.cfg", "old\r\n");
  const std::string big(4 << 20, 'x');

  // A crash at a known point: the file size limit kills the writer inside its write.
  pid_t writer = ::fork();
  if (writer == 0) {
    struct rlimit limit {
      65536, 65536
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    (void)files.WriteAll("C:\\sch.cfg", big);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  ASSERT_EQ(OthersIn(temp.path(), {"sch.cfg"}).size(), 1u) << "the crash left its temporary file";

  // And kills at random instants, as a user's kill -9 would come.
  std::mt19937 random(12345);
  for (int i = 0; i < 20; ++i) {
    pid_t looping = ::fork();
    if (looping == 0) {
      for (;;) (void)files.WriteAll("C:\\sch.cfg", big);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(looping, SIGKILL);
    ::waitpid(looping, nullptr, 0);
    std::string now = temp.Read("sch.cfg");
    EXPECT_TRUE(now == "old\r\n" || now == big) << "never a half-written file";
  }
  std::size_t left = OthersIn(temp.path(), {"sch.cfg"}).size();

  ASSERT_TRUE(files.WriteLines("C:\\sch.cfg", {"new"}));
  EXPECT_EQ(temp.Read("sch.cfg"), "new\r\n");
  EXPECT_EQ(OthersIn(temp.path(), {"sch.cfg"}), std::set<std::string>{})
      << left << " leftovers were there before";
}

TEST_F(DosFilesReplaceTest, ATemporaryFileThatALiveWriterMayStillWriteIsKept) {
  temp.Write("sch.cfg", "old\r\n");
  pid_t dead = DeadProcess();
  WaitingChild alive;
  const std::string deadName = ".sch.cfg." + std::to_string(dead) + ".";
  const std::string lockedName = deadName + "LOCKED";
  // A writer on another machine (or in another process space): its number means nothing
  // here, its lock does.
  auto locked = temp.Write(lockedName, "partial");
  WaitingChild locker([&] {
    int fd = ::open(locked.c_str(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
  });
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {.name = deadName + "a1B2c3", .removed = true},
      {.name = ".sch.cfg." + std::to_string(alive.pid()) + ".a1B2c3", .removed = false},
      {.name = ".sch.cfg." + std::to_string(::getpid()) + ".a1B2c3", .removed = false},
      {.name = lockedName, .removed = false},
      {.name = ".sch.cfg.a1B2c3", .removed = false},  // not a name we make
      {.name = deadName + "a1B2", .removed = false},  // nor this
      {.name = ".other.cfg." + std::to_string(dead) + ".a1B2c3", .removed = false},
      {.name = "sch.cfg." + std::to_string(dead) + ".a1B2c3", .removed = false},
  };
  for (const auto& c : cases) {
    if (c.name != lockedName) temp.Write(c.name, "partial");
  }
  fs::create_directory(temp.path() / (deadName + "dirdir"));
  fs::create_symlink("sch.cfg", temp.path() / (deadName + "symlnk"));

  ASSERT_TRUE(files.WriteLines("C:\\sch.cfg", {"new"}));
  EXPECT_EQ(temp.Read("sch.cfg"), "new\r\n");
  for (const auto& c : cases) EXPECT_EQ(!temp.Exists(c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(temp.path() / (deadName + "dirdir")));
  EXPECT_TRUE(fs::is_symlink(temp.path() / (deadName + "symlnk")));
}

// Runs `scenario` as the user "nobody" when we are root (so that the directory's rights
// bind), in a child process; returns what it reports ("" when all went well).
std::string AsAnOrdinaryUser(const std::function<std::string()>& scenario) {
  if (::geteuid() != 0) return scenario();
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string report;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
      report = "cannot become nobody";
    } else {
      report = scenario();
    }
    (void)!::write(pipe[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return report;
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(DosFilesReplaceTest, AWritableFileInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  // The shared schedule: the directory is not the writer's to change, the file is.
  fs::create_directory(temp.path() / "shared");
  auto shared = temp.Write("shared/sch.cfg", "C:\\OLD\r\nC:\\OLDER\r\n");
  auto foreign = temp.Write("shared/other.cfg", "keep\r\n");
  if (::geteuid() == 0) {
    // nobody may pass through our directories and write the one file, nothing else.
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
  } else {
    ASSERT_EQ(::chmod(foreign.c_str(), 0444), 0);
  }
  ASSERT_EQ(::chmod((temp.path() / "shared").c_str(), 0555), 0);
  ino_t before = InodeOf(shared);

  std::string report = AsAnOrdinaryUser([&] {
    std::string failures;
    if (Status s = files.WriteLines("C:\\shared\\sch.cfg", {"C:\\NEW"}); !s)
      failures += "write failed: " + s.error() + "\n";
    Status refused = files.WriteLines("C:\\shared\\other.cfg", {"lost"});
    if (refused || refused.error().find("access denied") == std::string::npos)
      failures += "a file the user may not write was written\n";
    return failures;
  });
  ::chmod((temp.path() / "shared").c_str(), 0755);
  EXPECT_EQ(report, "");
  EXPECT_EQ(temp.Read("shared/sch.cfg"), "C:\\NEW\r\n");
  EXPECT_EQ(InodeOf(shared), before) << "written in place";
  EXPECT_EQ(temp.Read("shared/other.cfg"), "keep\r\n");
  EXPECT_EQ(OthersIn(temp.path() / "shared", {"sch.cfg", "other.cfg"}), std::set<std::string>{});

  // Only then: where the directory takes new files, the replace stays atomic.
  auto own = temp.Write("sch.cfg", "old\r\n");
  before = InodeOf(own);
  ASSERT_TRUE(files.WriteLines("C:\\sch.cfg", {"new"}));
  EXPECT_NE(InodeOf(own), before) << "replaced by a rename";
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(DosFilesReplaceTest, ACopyIsNoMoreOpenThanTheArchiveOrTheFileItReplaces) {
  mode_t oldMask = ::umask(022);
  struct Case {
    mode_t source;
    std::optional<mode_t> replaced;
    mode_t copy;
  } cases[] = {
      {.source = 0600, .replaced = std::nullopt, .copy = 0600},  // a private archive
      {.source = 0644, .replaced = std::nullopt, .copy = 0644},
      {.source = 0666, .replaced = std::nullopt, .copy = 0644},  // less the umask
      {.source = 0600, .replaced = 0644, .copy = 0600},
      {.source = 0644, .replaced = 0600, .copy = 0600},
      {.source = 0640, .replaced = 0664, .copy = 0640},
  };
  fs::create_directory(temp.path() / "dest");
  for (const auto& c : cases) {
    auto source = temp.Write("WORK.ZIP", "archive");
    ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
    fs::path copy = temp.path() / "dest" / "WORK.ZIP";
    fs::remove(copy);
    if (c.replaced) {
      temp.Write("dest/WORK.ZIP", "older");
      ASSERT_EQ(::chmod(copy.c_str(), *c.replaced), 0);
    }
    ASSERT_TRUE(files.Copy("C:\\WORK.ZIP", "C:\\dest\\WORK.ZIP"));
    EXPECT_EQ(temp.Read("dest/WORK.ZIP"), "archive");
    EXPECT_EQ(ModeOf(copy), c.copy)
        << std::oct << c.source << " over " << (c.replaced ? *c.replaced : 0);
  }
  ::umask(oldMask);
}

}  // namespace
}  // namespace bakrun::platform
