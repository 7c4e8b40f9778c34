#include "platform/program_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <system_error>

namespace bakrun::platform {

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  // Linux names the running program file here; other hosts need their own answer.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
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
  fd_ = ::open(programFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) alreadyHeld_ = true;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace bakrun::platform
