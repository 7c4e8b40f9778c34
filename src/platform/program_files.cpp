#include "platform/program_files.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <system_error>

namespace bakrun::platform {

namespace {

constexpr const char* kProgramInformationFile = "bakrun.pif";
constexpr const char* kInstanceLockName = ".bakrun.lock";

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa = {};
  struct stat sb = {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::filesystem::path ProgramFileStartedAs(const std::filesystem::path& started,
                                           const std::filesystem::path& running) {
  std::error_code ec;
  if (started.empty() || !std::filesystem::is_symlink(started, ec)) return running;
  const std::filesystem::path absolute = std::filesystem::absolute(started, ec);
  if (ec) return running;
  // The directory's own links are resolved, as they are for the running file; the
  // program's link is kept.
  const std::filesystem::path directory =
      std::filesystem::weakly_canonical(absolute.parent_path(), ec);
  if (ec || !std::filesystem::exists(directory / kProgramInformationFile, ec)) return running;
  // The name must still lead to the running file: never a link changed since the start.
  if (!SameFile(absolute, running)) return running;
  return directory / absolute.filename();
}

std::filesystem::path ExecutablePath() {
  // Taken once, at the first call, early in main: the name the program was started by is
  // relative to the working directory of that moment.
  static const std::filesystem::path path = [] {
    std::error_code ec;
    // Linux names the running program file here, and the name it was started by in the
    // auxiliary vector; other hosts need their own answers.
    std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::path();
    // The auxiliary vector holds the name's address as a number.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    return ProgramFileStartedAs(started ? started : "", running);
  }();
  return path;
}

Status LoadProgramDriveTable(DosDrives& drives) {
  std::filesystem::path program = ExecutablePath();
  if (program.empty()) return Status::Ok();  // no program file to stand beside: C: alone
  return drives.LoadDriveTable(program.parent_path() / kDriveTableName);
}

void StartInWorkingDirectory(DosDrives& drives) {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) return;  // no working directory: C:\ stays current
  auto dos = drives.ToDos(here);
  if (dos && drives.SetCurrentDrive((*dos)[0])) (void)drives.SetCurrentDirectory(*dos);
}

std::string WithoutTrailingBackslash(std::string directory) {
  if (directory.size() > 3 && directory.back() == '\\') directory.pop_back();
  if (directory.size() == 2 && directory[1] == ':') directory += '\\';
  return directory;
}

void ResetInheritedSignals() {
  ::signal(SIGCHLD, SIG_DFL);
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

std::string ProgramDirectoryOf(const std::filesystem::path& executable, const DosDrives& drives) {
  auto dos = drives.ToDos(executable.parent_path());
  return WithoutTrailingBackslash(dos ? *dos : std::string("C:\\"));
}

InstanceLock::InstanceLock(const std::filesystem::path& programFile) {
  std::error_code ec;
  if (std::filesystem::is_symlink(programFile, ec)) {
    const std::filesystem::path lockFile = programFile.parent_path() / kInstanceLockName;
    fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  } else {
    fd_ = ::open(programFile.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) alreadyHeld_ = true;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace bakrun::platform
