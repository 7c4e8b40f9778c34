#include "platform/dos_drives.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/dos_text.h"

namespace fs = std::filesystem;

namespace bakrun::platform {

char NormalizeDriveLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') return letter;
  return 0;
}

namespace {

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && NormalizeDriveLetter(path[0]) != 0;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Splits the part of a path after its drive into components, applying "." and "..".
void AppendComponents(std::vector<std::string>& parts, std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    std::size_t start = i;
    while (i < rest.size() && !IsSeparator(rest[i])) ++i;
    std::string_view part = rest.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing left to remove, so "C:\.." stays "C:\" and the result cannot
      // climb above the drive's root.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
}

// Expects a full path as Absolute() returns it: the first two characters are skipped as drive and
// colon without a test.
std::vector<std::string> ComponentsAfterDrive(std::string_view fullDos) {
  std::vector<std::string> parts;
  AppendComponents(parts, fullDos.substr(2));
  return parts;
}

// The one entry of a host directory whose name equals `name` without regard to case.
std::optional<std::string> FindIgnoringCase(const fs::path& directory, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    // Of several candidates the first in byte order wins, so the answer is stable.
    if (EqualsIgnoringCase(entry, name) && (!found || entry < *found)) found = entry;
  }
  return found;
}

}  // namespace

DosDrives::DosDrives() {
  roots_['C'] = "/";
  currentDirs_['C'] = "C:\\";
}

Status DosDrives::LoadDriveTable(const fs::path& tableFile) {
  std::ifstream in(tableFile, std::ios::binary);
  if (!in) return Status::Ok();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline() stops at "\n" only, so a table with CR LF line ends leaves a "\r" here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = TrimSpaces(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    // The length is tested first, so that the characters looked at exist. The shortest line
    // accepted is of the form "D: /", with four characters.
    if (trimmed.size() < 4 || trimmed[1] != ':' || NormalizeDriveLetter(trimmed[0]) == 0 ||
        (trimmed[2] != ' ' && trimmed[2] != '\t')) {
      return Status::Fail(tableFile.string() + " line " + std::to_string(number) +
                          ": expected a drive letter, a colon and a host directory");
    }
    std::string host = TrimSpaces(trimmed.substr(3));
    // Each line takes effect as it is read, so the drives above a line that fails stay mapped.
    MapDrive(trimmed[0], host);
  }
  return Status::Ok();
}

void DosDrives::MapDrive(char letter, const fs::path& hostRoot) {
  char drive = NormalizeDriveLetter(letter);
  if (drive == 0) return;
  roots_[drive] = fs::absolute(hostRoot).lexically_normal();
  // A remapped drive starts at its root again, since its former directory need not exist under the
  // new one.
  currentDirs_[drive] = std::string(1, drive) + ":\\";
}

std::vector<char> DosDrives::DriveLetters() const {
  std::vector<char> letters;
  for (const auto& [letter, root] : roots_) letters.push_back(letter);
  return letters;
}

bool DosDrives::DriveReady(char letter) const {
  // Anything but a letter becomes 0, which MapDrive() never enters, so it is not found and counts
  // as not ready.
  auto it = roots_.find(NormalizeDriveLetter(letter));
  if (it == roots_.end()) return false;
  std::error_code ec;
  return fs::is_directory(it->second, ec);
}

std::string DosDrives::Absolute(std::string_view dosPath) const {
  char drive = currentDrive_;
  std::string_view rest = dosPath;
  if (HasDrive(dosPath)) {
    drive = NormalizeDriveLetter(dosPath[0]);
    rest = dosPath.substr(2);
  }
  std::vector<std::string> parts;
  // Only a path without a leading separator builds on the drive's current directory. With
  // "D:\DATA" current, "D:WORK" gives "D:\DATA\WORK", "D:\WORK" stays as it is and "D:" alone
  // gives "D:\DATA".
  if (rest.empty() || !IsSeparator(rest[0])) {
    parts = ComponentsAfterDrive(CurrentDirectory(drive));
  }
  AppendComponents(parts, rest);
  std::string full = std::string(1, drive) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) full += '\\';
    full += parts[i];
  }
  return full;
}

Result<fs::path> DosDrives::ToHost(std::string_view dosPath) const {
  std::string full = Absolute(dosPath);
  char drive = full[0];
  auto root = roots_.find(drive);
  if (root == roots_.end()) return Status::Fail("Invalid drive " + full.substr(0, 2));
  std::error_code ec;
  if (!fs::is_directory(root->second, ec)) {
    return Status::Fail("Drive " + full.substr(0, 2) + " is not ready (" + root->second.string() +
                        " is missing)");
  }
  fs::path host = root->second;
  bool resolving = true;
  // With only /home on the disk, "C:\Home\New\X" gives /home/New/X: the first component is matched
  // without regard to case, the second is not found, and from there on the names are kept as
  // given.
  for (const std::string& part : ComponentsAfterDrive(full)) {
    fs::path exact = host / part;
    // Looks at the entry itself rather than at what a link names, so a link whose target is
    // missing still counts as an exact match.
    if (resolving && !fs::exists(fs::symlink_status(exact, ec))) {
      if (auto match = FindIgnoringCase(host, part)) {
        host /= *match;
        continue;
      }
      resolving = false;  // nothing below a missing component can exist
    }
    host = exact;
  }
  return host;
}

Result<fs::path> DosDrives::ToHostForWriting(std::string_view dosPath) const {
  std::string full = Absolute(dosPath);
  std::vector<std::string> parts = ComponentsAfterDrive(full);
  if (parts.empty()) return ToHost(full);  // a drive root: no name of its own
  // Only the part before the last backslash is looked up: for "C:\A\B" that is "C:\A".
  std::string parent = full.substr(0, full.rfind('\\'));
  if (parent.size() == 2) parent += '\\';  // "C:" -> "C:\"
  auto directory = ToHost(parent);
  if (!directory) return directory.status();
  return *directory / parts.back();
}

// Does not touch the disk, so unlike ToHost() it also gives a path for a mapped drive whose host
// directory is missing.
Result<fs::path> DosDrives::ToHostAsSpelt(std::string_view dosPath) const {
  std::string full = Absolute(dosPath);
  auto root = roots_.find(full[0]);
  if (root == roots_.end()) return Status::Fail("Invalid drive " + full.substr(0, 2));
  fs::path host = root->second;
  for (const std::string& part : ComponentsAfterDrive(full)) host /= part;
  return host;
}

bool DosDrives::SameDirectoryAsSpelt(std::string_view spelt, std::string_view dosPath) const {
  auto exact = ToHostAsSpelt(spelt);
  auto found = ToHost(dosPath);
  std::error_code ec;
  // The order matters: both results must hold a path before they are dereferenced. equivalent()
  // then compares the directories themselves and not their spelling.
  return exact && found && fs::is_directory(*exact, ec) && fs::is_directory(*found, ec) &&
         fs::equivalent(*exact, *found, ec);
}

std::string DosDrives::HostSpelling(std::string_view dosPath) const {
  std::string full = Absolute(dosPath);
  auto host = ToHost(full);
  if (!host) return full;
  // ToHost gives one host component for each DOS one, below the drive's root.
  std::string spelt = full.substr(0, 3);  // "C:\"
  // The drive is known to be mapped, as ToHost() has just succeeded with it. For the root itself
  // the relative path is ".", which adds nothing.
  for (const fs::path& part : host->lexically_relative(roots_.at(full[0]))) {
    if (part == ".") continue;
    if (spelt.size() > 3) spelt += '\\';
    spelt += part.string();
  }
  return spelt;
}

std::optional<std::string> DosDrives::ToDos(const fs::path& hostPath) const {
  fs::path target = fs::absolute(hostPath).lexically_normal();
  std::optional<char> best;
  std::size_t bestDepth = 0;
  fs::path bestRest;
  for (const auto& [letter, root] : roots_) {
    fs::path rest = target.lexically_relative(root);
    // A relative path that starts with ".." leads out of this root, so the drive does not hold the
    // target.
    if (rest.empty() || *rest.begin() == "..") continue;
    std::size_t depth = std::distance(root.begin(), root.end());
    // The root with the most components wins: with C: on / and D: on /media/usb, /media/usb/a
    // becomes "D:\a". Of two drives with equally deep roots the first letter stays.
    if (!best || depth > bestDepth) {
      best = letter;
      bestDepth = depth;
      bestRest = rest;
    }
  }
  if (!best) return std::nullopt;
  std::string dos = std::string(1, *best) + ":\\";
  bool first = true;
  for (const fs::path& part : bestRest) {
    std::string name = part.string();
    if (name == "." || name.empty()) continue;
    if (!first) dos += '\\';
    dos += name;
    first = false;
  }
  return dos;
}

Status DosDrives::SetCurrentDrive(char letter) {
  char drive = NormalizeDriveLetter(letter);
  // Tested before the assignment, so a refused letter leaves the current drive as it was.
  if (!DriveReady(drive)) return Status::Fail(std::string("Drive ") + letter + ": is not ready");
  currentDrive_ = drive;
  return Status::Ok();
}

std::string DosDrives::CurrentDirectory(char letter) const {
  char drive = NormalizeDriveLetter(letter);
  auto it = currentDirs_.find(drive);
  // A drive that is not mapped still gets an answer, its root, so Absolute() can build a full path
  // and ToHost() can then name the invalid drive. Anything but a letter gives "C:\".
  if (it == currentDirs_.end()) return std::string(1, drive ? drive : 'C') + ":\\";
  return it->second;
}

Status DosDrives::SetCurrentDirectory(std::string_view dosPath) {
  std::string full = Absolute(dosPath);
  auto host = ToHost(full);
  if (!host) return host.status();
  std::error_code ec;
  if (!fs::is_directory(*host, ec)) return Status::Fail("Path not found: " + full);
  // Stored only after the directory was found, and in the spelling given, not in the host's.
  currentDirs_[full[0]] = full;
  return Status::Ok();
}

}  // namespace bakrun::platform
