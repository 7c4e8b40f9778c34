#include "platform/dos_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/dos_text.h"

namespace fs = std::filesystem;

namespace bakrun::platform {
namespace {

std::string Describe(int error) {
  switch (error) {
    case ENOENT:
      return "file not found";
    case EACCES:
    case EPERM:
      return "access denied";
    case EISDIR:
      return "is a directory";
    case ENOTDIR:
      return "path not found";
    case ENOSPC:
      return "disk full";
    case EEXIST:
      return "already exists";
    case EROFS:
      return "disk is write-protected";
    case ELOOP:
      return "is a symbolic link";
    case EINVAL:
    case ENXIO:
      return "not a regular file";
    default:
      return std::strerror(error);
  }
}

Status Failure(std::string_view what, std::string_view path, int error) {
  return Status::Fail(std::string(what) + " " + std::string(path) + ": " + Describe(error));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Opens an existing file without waiting on a FIFO or a device, and refuses anything
// that is not a regular file: a named pipe must not hang the program.
int OpenRegular(const fs::path& host, int flags, mode_t mode = 0666) {
  int fd = ::open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = error;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Temporary files of a replace are named ".NAME.PID.XXXXXX" after the file they replace and
// the process that writes them, and their writer holds an flock on them until the rename.
// A crash leaves one behind; the next replace of the same file removes those whose writer
// is gone: its process no longer exists here and nobody holds the lock (a writer on another
// machine sharing the directory, or one with a reused process number, keeps it). The name
// is shortened to fit the longest file name a directory takes.
constexpr std::size_t kLongestName = 255;
constexpr std::size_t kRandomPart = 6;  // mkstemp's XXXXXX

std::string TemporaryPrefix(const fs::path& target) {
  std::string name = target.filename().string();
  // "." + name + "." + up to 10 digits + "." + XXXXXX
  const std::size_t room = kLongestName - (1 + 1 + 10 + 1 + kRandomPart);
  if (name.size() > room) name.resize(room);
  std::string prefix = ".";
  prefix += name;
  prefix += ".";
  return prefix;
}

// The writer's process number when `name` is one of the target's temporary files.
std::optional<pid_t> TemporaryWriter(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 10) return std::nullopt;
  if (name.size() - dot - 1 != kRandomPart) return std::nullopt;
  std::uint64_t pid = 0;
  for (char c : name.substr(0, dot)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
  }
  for (char c : name.substr(dot + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
    return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool ProcessIsAlive(pid_t pid) {
  return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

void RemoveLeftoverTemporaries(const fs::path& target) {
  const std::string prefix = TemporaryPrefix(target);
  fs::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return;
  std::error_code ec;
  std::vector<std::string> leftovers;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    auto writer = TemporaryWriter(name, prefix);
    if (writer && !ProcessIsAlive(*writer)) leftovers.push_back(std::move(name));
  }
  for (const std::string& name : leftovers) {
    FileDescriptor fd(
        ::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {
    }, named{};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer lives elsewhere
    // Still the file that was locked (not renamed into place meanwhile): remove it.
    if (::fstatat(dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlinkat(dir.get(), name.c_str(), 0);
    }
  }
}

bool DirectoryRefusesNewFiles(const fs::path& directory) {
  return ::faccessat(AT_FDCWD, directory.empty() ? "." : directory.c_str(), W_OK, AT_EACCESS) !=
             0 &&
         (errno == EACCES || errno == EPERM);
}

// How a replace sets the new file's permission bits. A copy carries its source's bits, so
// a private archive stays private in its copy; it never opens a file it replaces further.
struct ModeRule {
  std::optional<mode_t> source;  // permission bits of the file being copied

  mode_t ForNewFile(mode_t mask) const { return (source ? *source : 0666) & 0777 & ~mask; }
  mode_t ForReplaced(mode_t old) const { return (old & 07777) & (source ? *source | ~0777u : ~0u); }
};

// Writes the file in place (truncate, write, fsync): for a file the user may write in a
// directory where they may not create the temporary file. Not atomic, so only then.
Status WriteInPlace(const fs::path& target, std::string_view dosPath, const struct stat& old,
                    const ModeRule& rule, const std::function<bool(int)>& writeBody) {
  FileDescriptor fd(OpenRegular(target, O_WRONLY | O_NOFOLLOW));
  if (fd.get() < 0) return Failure("Cannot write", dosPath, errno);
  mode_t wanted = rule.ForReplaced(old.st_mode);
  // A copy must not land in a file more open than its source; refuse when that cannot be
  // narrowed (the file is another user's).
  if ((old.st_mode & 07777) != wanted && ::fchmod(fd.get(), wanted) != 0)
    return Failure("Cannot write", dosPath, errno);
  int error = 0;
  if (::ftruncate(fd.get(), 0) != 0) error = errno;
  if (!error && !writeBody(fd.get())) error = errno ? errno : EIO;
  if (!error && ::fsync(fd.get()) != 0) error = errno;
  if (::close(fd.release()) != 0 && !error) error = errno;
  if (error) return Failure("Cannot write", dosPath, error);
  return Status::Ok();
}

enum class Links { Follow, Replace };

// Writes the bytes to a temporary file beside the target and renames it over the target.
// A symbolic link is followed, so the file it names is replaced and the link stays (or,
// with Links::Replace, the link itself is replaced); the new file keeps the old one's
// owner and mode.
Status ReplaceAtomically(const fs::path& linkOrTarget, std::string_view dosPath,
                         const ModeRule& rule, const std::function<bool(int)>& writeBody,
                         Links links = Links::Follow) {
  std::error_code ec;
  fs::path target = links == Links::Follow && fs::is_symlink(linkOrTarget, ec)
                        ? fs::weakly_canonical(linkOrTarget, ec)
                        : linkOrTarget;
  if (ec) target = linkOrTarget;
  struct stat old {};
  // A link that is to be replaced passes on nothing of the file it may name.
  bool replacing = links == Links::Follow
                       ? ::stat(target.c_str(), &old) == 0
                       : ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replacing && IsReadOnlyFile(old)) return Failure("Cannot write", dosPath, EACCES);
  RemoveLeftoverTemporaries(target);
  // Appended piece by piece: GCC 12 at -O2 warns falsely (-Wrestrict) on "." + string.
  std::string leaf = TemporaryPrefix(target);
  leaf += std::to_string(::getpid());
  leaf += ".XXXXXX";
  std::string tmpl = (target.parent_path() / leaf).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    int error = errno;
    if (replacing && links == Links::Follow && (error == EACCES || error == EPERM) &&
        DirectoryRefusesNewFiles(target.parent_path())) {
      return WriteInPlace(target, dosPath, old, rule, writeBody);
    }
    return Failure("Cannot write", dosPath, error);
  }
  int error = 0;
  // Held until the rename: the file is ours while we live, whoever looks.
  if (::flock(fd.get(), LOCK_EX) != 0) error = errno;
  // mkstemp makes the file private; give it the mode a new file would have.
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = replacing ? rule.ForReplaced(old.st_mode) : rule.ForNewFile(mask);
  if (!error && ::fchmod(fd.get(), mode) != 0) error = errno;
  // Keeping the owner needs the right to give files away; without it the file stays ours.
  if (!error && replacing && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(fd.get(), old.st_uid, old.st_gid) != 0 && errno != EPERM) {
    error = errno;
  }
  if (!error && !writeBody(fd.get())) error = errno ? errno : EIO;
  if (!error && ::fsync(fd.get()) != 0) error = errno;
  // A second descriptor keeps the lock over the close, whose error still counts.
  FileDescriptor lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (::close(fd.release()) != 0 && !error) error = errno;
  if (!error && ::rename(name.data(), target.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(name.data());
    return Failure("Cannot write", dosPath, error);
  }
  return Status::Ok();
}

}  // namespace

bool IsReadOnlyFile(const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

TextLines SplitLines(std::string_view bytes) {
  TextLines lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

Result<std::uint64_t> DosFiles::FileLength(std::string_view path) const {
  auto host = drives_.ToHost(path);
  if (!host) return host.status();
  struct stat st {};
  if (::stat(host->c_str(), &st) != 0) return Failure("Cannot read", path, errno);
  if (!S_ISREG(st.st_mode))
    return Failure("Cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::string> DosFiles::ReadNote(std::string_view path, const char* name) const {
  auto host = drives_.ToHost(path);
  if (!host) return std::nullopt;
  // Without blocking: a FIFO under the name must not stop the run.
  int fd = ::open(host->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> note;
  struct stat st {};
  constexpr std::size_t kLongestNote = 4096;
  std::string value(kLongestNote, '\0');
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const ssize_t length = ::fgetxattr(fd, name, value.data(), value.size());
    if (length >= 0) {
      value.resize(static_cast<std::size_t>(length));
      note = std::move(value);
    }
  }
  ::close(fd);
  return note;
}

bool DosFiles::IsDirectory(std::string_view path) const {
  auto host = drives_.ToHost(path);
  std::error_code ec;
  return host && fs::is_directory(*host, ec);
}

bool DosFiles::Exists(std::string_view path) const {
  auto host = drives_.ToHost(path);
  std::error_code ec;
  return host && fs::exists(*host, ec);
}

bool DosFiles::IsSymbolicLink(std::string_view path) const {
  auto host = drives_.ToHost(path);
  std::error_code ec;
  return host && fs::is_symlink(*host, ec);
}

bool DosFiles::SameFile(std::string_view a, std::string_view b) const {
  auto hostA = drives_.ToHost(a);
  auto hostB = drives_.ToHost(b);
  std::error_code ec;
  return hostA && hostB && fs::equivalent(*hostA, *hostB, ec);
}

Result<std::vector<std::string>> DosFiles::Search(std::string_view pattern, EntryKind kind) const {
  std::string full = drives_.Absolute(pattern);
  std::size_t slash = full.rfind('\\');
  std::string directory = full.substr(0, slash + 1);
  std::string wildcard = full.substr(slash + 1);
  if (wildcard.empty()) wildcard = "*.*";
  auto host = drives_.ToHost(directory);
  if (!host) return host.status();
  std::error_code ec;
  fs::directory_iterator it(*host, ec);
  if (ec) return Failure("Cannot search", directory, ec.value());
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return Failure("Cannot search", directory, ec.value());
    std::error_code typeError;
    bool isDirectory = it->is_directory(typeError);
    if (isDirectory != (kind == EntryKind::Directories)) continue;
    if (kind == EntryKind::Files && !it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    // A backslash is a separator in DOS: such a name would be taken for a path elsewhere.
    if (name.find('\\') != std::string::npos) continue;
    if (MatchesDosPattern(wildcard, name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::string> DosFiles::ReadAll(std::string_view path) const {
  auto host = drives_.ToHost(path);
  if (!host) return host.status();
  FileDescriptor fd(OpenRegular(*host, O_RDONLY));
  if (fd.get() < 0) return Failure("Cannot open", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Failure("Cannot read", path, errno);
  if (S_ISDIR(st.st_mode)) return Failure("Cannot read", path, EISDIR);
  if (static_cast<std::uint64_t>(st.st_size) > kMaxTextFileBytes) {
    return Status::Fail("Cannot read " + std::string(path) + ": file is too large for a list (" +
                        std::to_string(st.st_size) + " bytes)");
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure("Cannot read", path, errno);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxTextFileBytes) {
      return Status::Fail("Cannot read " + std::string(path) + ": file is too large for a list");
    }
  }
  return bytes;
}

Result<TextLines> DosFiles::ReadLines(std::string_view path) const {
  auto bytes = ReadAll(path);
  if (!bytes) return bytes.status();
  // A UTF-8 byte-order mark, as some editors write, is no part of the first entry.
  std::string_view text = *bytes;
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  return SplitLines(text);
}

namespace {

// The bytes of a list file: every line with CR LF.
Result<std::string> LinesText(std::string_view path, const TextLines& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    // A line break inside an entry would make two entries of it when read back.
    if (line.find_first_of("\r\n") != std::string::npos) {
      return Status::Fail("Cannot write " + std::string(path) + ": the entry \"" + line +
                          "\" holds a line break");
    }
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace

Status DosFiles::WriteLines(std::string_view path, const TextLines& lines) const {
  auto bytes = LinesText(path, lines);
  if (!bytes) return bytes.status();
  return WriteAll(path, *bytes);
}

Status DosFiles::ReplaceLines(std::string_view path, const TextLines& lines) const {
  auto bytes = LinesText(path, lines);
  if (!bytes) return bytes.status();
  auto host = drives_.ToHost(path);
  if (!host) return host.status();
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(*host, ec))) return Failure("Cannot write", path, EISDIR);
  return ReplaceAtomically(
      *host, path, ModeRule{}, [&](int fd) { return WriteFully(fd, *bytes); }, Links::Replace);
}

Status DosFiles::UpdateLines(std::string_view path, const TextLines& lines) const {
  auto bytes = LinesText(path, lines);
  if (!bytes) return bytes.status();
  auto length = FileLength(path);
  if (length && *length == bytes->size()) {
    if (auto old = ReadAll(path); old && *old == *bytes) return Status::Ok();
  }
  return WriteAll(path, *bytes);
}

Status DosFiles::WriteAll(std::string_view path, std::string_view bytes) const {
  auto host = drives_.ToHost(path);
  if (!host) return host.status();
  std::error_code ec;
  if (fs::is_directory(*host, ec)) return Failure("Cannot write", path, EISDIR);
  return ReplaceAtomically(*host, path, ModeRule{}, [&](int fd) { return WriteFully(fd, bytes); });
}

Status DosFiles::AppendLines(std::string_view path, const TextLines& lines) const {
  auto host = drives_.ToHost(path);
  if (!host) return host.status();
  // Not through a symbolic link: a track file linked elsewhere must not make a backup
  // run (perhaps as root) append to whatever file the link names.
  // Opened for reading too, to see how the last line ends; a file we may only write is
  // appended to as it is.
  const int flags = O_APPEND | O_CREAT | O_NOFOLLOW;
  int opened = OpenRegular(*host, O_RDWR | flags);
  if (opened < 0 && errno == EACCES) opened = OpenRegular(*host, O_WRONLY | flags);
  FileDescriptor fd(opened);
  if (fd.get() < 0) return Failure("Cannot open", path, errno);
  std::string bytes;
  // A last line left without its end (a file edited by hand) would take the first new
  // line into it: the new lines start on a line of their own.
  struct stat st {};
  char last = '\n';
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0 &&
      ::pread(fd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n' && last != '\r') {
    bytes += "\r\n";
  }
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  if (!WriteFully(fd.get(), bytes)) return Failure("Cannot write", path, errno);
  if (::close(fd.release()) != 0) return Failure("Cannot write", path, errno);
  return Status::Ok();
}

Status DosFiles::CreateIfMissing(std::string_view path) const {
  auto host = drives_.ToHost(path);
  if (!host) return host.status();
  FileDescriptor fd(OpenRegular(*host, O_WRONLY | O_CREAT));
  if (fd.get() < 0) return Failure("Cannot create", path, errno);
  return Status::Ok();
}

bool DosFiles::SameContent(std::string_view a, std::string_view b) const {
  auto hostA = drives_.ToHost(a);
  auto hostB = drives_.ToHost(b);
  if (!hostA || !hostB) return false;
  FileDescriptor fileA(OpenRegular(*hostA, O_RDONLY));
  FileDescriptor fileB(OpenRegular(*hostB, O_RDONLY));
  struct stat statA {
  }, statB{};
  if (fileA.get() < 0 || fileB.get() < 0 || ::fstat(fileA.get(), &statA) != 0 ||
      ::fstat(fileB.get(), &statB) != 0 || !S_ISREG(statA.st_mode) || !S_ISREG(statB.st_mode) ||
      statA.st_size != statB.st_size) {
    return false;
  }
  std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
  for (;;) {
    ssize_t n = ::read(fileA.get(), bufferA.data(), bufferA.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    ssize_t got = 0;
    while (got < n) {
      ssize_t m = ::read(fileB.get(), bufferB.data() + got, static_cast<std::size_t>(n - got));
      if (m < 0 && errno == EINTR) continue;
      if (m <= 0) return false;
      got += m;
    }
    if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(n)) != 0) return false;
  }
}

Status DosFiles::Copy(std::string_view source, std::string_view destination) const {
  auto from = drives_.ToHost(source);
  if (!from) return from.status();
  auto to = drives_.ToHostForWriting(destination);
  if (!to) return to.status();
  FileDescriptor in(OpenRegular(*from, O_RDONLY));
  if (in.get() < 0) return Failure("Cannot open", source, errno);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return Failure("Cannot read", source, errno);
  if (!S_ISREG(st.st_mode))
    return Failure("Cannot copy", source, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  struct stat target {};
  if (::stat(to->c_str(), &target) == 0) {
    if (target.st_dev == st.st_dev && target.st_ino == st.st_ino) return Status::Ok();
    if (S_ISDIR(target.st_mode)) return Failure("Cannot write", destination, EISDIR);
  }
  int readError = 0;
  Status written = ReplaceAtomically(*to, destination, ModeRule{st.st_mode & 0777}, [&](int out) {
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(in.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        readError = errno;
        return false;
      }
      if (n == 0) return true;
      if (!WriteFully(out, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
    }
  });
  if (readError) return Failure("Cannot read", source, readError);
  return written;
}

Status DosFiles::LinkOrCopy(std::string_view source, std::string_view destination) const {
  auto from = drives_.ToHost(source);
  if (!from) return from.status();
  auto to = drives_.ToHost(destination);
  if (!to) return to.status();
  struct stat st {};
  if (::lstat(from->c_str(), &st) != 0) return Failure("Cannot open", source, errno);
  if (!S_ISREG(st.st_mode)) return Failure("Cannot copy", source, EINVAL);
  if (::link(from->c_str(), to->c_str()) == 0) return Status::Ok();
  const int error = errno;
  // File systems without hard links (FAT on a USB disk, some network shares) refuse
  // with one of these; every other error is the destination's own.
  if (error != EPERM && error != EXDEV && error != EMLINK && error != ENOTSUP &&
      error != EOPNOTSUPP) {
    return Failure("Cannot write", destination, error);
  }
  struct stat target {};
  if (::lstat(to->c_str(), &target) == 0) return Failure("Cannot write", destination, EEXIST);
  return Copy(source, destination);
}

Status DosFiles::Rename(std::string_view from, std::string_view to) const {
  auto hostFrom = drives_.ToHost(from);
  if (!hostFrom) return hostFrom.status();
  auto hostTo = drives_.ToHost(to);
  if (!hostTo) return hostTo.status();
  if (::rename(hostFrom->c_str(), hostTo->c_str()) != 0) {
    return Failure("Cannot rename", from, errno);
  }
  return Status::Ok();
}

Result<std::tm> DosFiles::ModifiedTime(std::string_view path) const {
  auto host = drives_.ToHost(path);
  if (!host) return host.status();
  struct stat st {};
  if (::stat(host->c_str(), &st) != 0) return Failure("Cannot read", path, errno);
  std::tm local{};
  if (!localtime_r(&st.st_mtime, &local)) return Failure("Cannot read", path, EINVAL);
  return local;
}

Status DosFiles::Delete(std::string_view path) const {
  auto host = drives_.ToHost(path);
  if (!host) return host.status();
  struct stat st {};
  if (::lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return Failure("Cannot delete", path, EISDIR);
  }
  if (::unlink(host->c_str()) != 0) return Failure("Cannot delete", path, errno);
  return Status::Ok();
}

Status DosFiles::MakeDirectory(std::string_view path) const {
  auto host = drives_.ToHost(path);
  if (!host) return host.status();
  if (::mkdir(host->c_str(), 0777) != 0) return Failure("Cannot make directory", path, errno);
  return Status::Ok();
}

}  // namespace bakrun::platform
