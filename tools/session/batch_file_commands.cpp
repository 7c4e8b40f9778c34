#include "session/batch_file_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/dos_text.h"

namespace bakrun::session {
namespace {

using platform::DosFiles;
using platform::EntryKind;
using platform::EqualsIgnoringCase;

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

std::string CountLine(int copied) {
  char line[48];
  std::snprintf(line, sizeof line, "%9d file(s) copied\n", copied);
  return line;
}

// Separates switches ("/Y") from paths. Prints DOS's message and gives false for a switch
// the command does not know.
bool TakePaths(BatchConsole& console, const std::vector<std::string>& words,
               std::initializer_list<std::string_view> known, std::vector<std::string>& paths) {
  for (const std::string& word : words) {
    if (word.size() >= 2 && word[0] == '/') {
      bool ok = std::any_of(known.begin(), known.end(),
                            [&](std::string_view k) { return EqualsIgnoringCase(k, word); });
      if (!ok) {
        console.Write("Invalid switch - " + word + "\n");
        return false;
      }
      continue;
    }
    paths.push_back(word);
  }
  return true;
}

bool CheckCount(BatchConsole& console, const std::vector<std::string>& paths, std::size_t most) {
  if (paths.empty()) {
    console.Write("Required parameter missing\n");
    return false;
  }
  if (paths.size() > most) {
    console.Write("Too many parameters - " + paths[most] + "\n");
    return false;
  }
  return true;
}

bool CheckDrive(const DosFiles& files, BatchConsole& console, std::string_view path) {
  std::string problem = DriveProblem(files.Drives(), path);
  if (problem.empty()) return true;
  console.Write(problem + "\n");
  return false;
}

std::string DirectoryOf(const std::string& fullPath) {
  return fullPath.substr(0, fullPath.rfind('\\') + 1);
}

// The files a source names: a wildcard, a directory (all its files) or one file, which
// keeps the name it has on disk. `listed` tells whether DOS would print each name.
struct SourceFiles {
  std::string directory;
  std::vector<std::string> names;
  bool listed = false;
};

SourceFiles ExpandSource(const DosFiles& files, const std::string& full) {
  SourceFiles source;
  if (HasWildcard(platform::LastComponent(full)) || files.IsDirectory(full)) {
    std::string pattern =
        HasWildcard(platform::LastComponent(full)) ? full : platform::JoinDos(full, "*.*");
    source.directory = DirectoryOf(pattern);
    source.listed = true;
    if (auto found = files.Search(pattern, EntryKind::Files)) source.names = *found;
    return source;
  }
  source.directory = DirectoryOf(full);
  auto host = files.Drives().ToHost(full);
  std::error_code ec;
  if (host && std::filesystem::is_regular_file(*host, ec)) {
    source.names.push_back(host->filename().string());
  }
  return source;
}

// A destination that is a symbolic link would have the file it names overwritten: a
// backup run (perhaps root's, from cron) must not write through a link that whoever owns
// the backed-up directory put there. DOS knows no links; such a target is refused.
bool IsSymbolicLink(const DosFiles& files, std::string_view path) {
  auto host = files.Drives().ToHost(path);
  std::error_code ec;
  return host && std::filesystem::is_symlink(*host, ec);
}

}  // namespace

std::string DriveProblem(const platform::DosDrives& drives, std::string_view dosPath) {
  char drive = drives.Absolute(dosPath)[0];
  auto letters = drives.DriveLetters();
  if (std::find(letters.begin(), letters.end(), drive) == letters.end()) {
    return "Invalid drive";
  }
  if (!drives.DriveReady(drive)) return std::string("Not ready reading drive ") + drive;
  return {};
}

bool CopyCommand(const DosFiles& files, BatchConsole& console,
                 const std::vector<std::string>& words) {
  std::vector<std::string> paths;
  if (!TakePaths(console, words, {"/A", "/B", "/V", "/Y", "/-Y"}, paths)) return false;
  if (!CheckCount(console, paths, 2)) return false;
  const platform::DosDrives& drives = files.Drives();
  std::string destination = paths.size() == 2 ? paths[1] : drives.CurrentDirectory();
  if (!CheckDrive(files, console, paths[0]) || !CheckDrive(files, console, destination)) {
    return false;
  }

  SourceFiles source;
  if (!paths[0].empty()) source = ExpandSource(files, drives.Absolute(paths[0]));
  if (source.names.empty()) {
    console.Write("File not found - " + paths[0] + "\n" + CountLine(0));
    return true;  // nothing to copy, as on a first backup without an old archive
  }
  std::string target = drives.Absolute(destination);
  bool intoDirectory = files.IsDirectory(target);
  if (!intoDirectory && !destination.empty() &&
      (destination.back() == '\\' || destination.back() == '/')) {
    console.Write("Path not found - " + destination + "\n" + CountLine(0));
    return false;
  }
  if (!intoDirectory && source.names.size() > 1) {
    console.Write("Cannot copy several files onto one file - " + destination + "\n" + CountLine(0));
    return false;
  }
  int copied = 0;
  bool all = true;
  for (const std::string& name : source.names) {
    std::string from = source.directory + name;
    std::string to = intoDirectory ? platform::JoinDos(target, name) : target;
    if (source.listed) console.Write(from + "\n");
    if (files.SameFile(from, to)) {
      console.Write("File cannot be copied onto itself\n");
      continue;
    }
    if (IsSymbolicLink(files, to)) {
      console.Write("Access denied - " + to + "\n");
      all = false;
      continue;
    }
    if (platform::Status done = files.Copy(from, to); !done) {
      console.Write(done.error() + "\n");
      all = false;
      continue;
    }
    ++copied;
  }
  console.Write(CountLine(copied));
  return all;
}

void DeleteCommand(const DosFiles& files, BatchConsole& console,
                   const std::vector<std::string>& words) {
  std::vector<std::string> paths;
  if (!TakePaths(console, words, {}, paths)) return;
  if (!CheckCount(console, paths, 1)) return;
  if (!CheckDrive(files, console, paths[0])) return;
  if (paths[0].empty()) {
    console.Write("File not found\n");
    return;
  }
  std::string full = files.Drives().Absolute(paths[0]);
  // DOS would empty a named directory after asking; a backup session has nobody to ask,
  // so a directory is refused.
  if (files.IsDirectory(full)) {
    console.Write("Access denied - " + paths[0] + "\n");
    return;
  }
  std::vector<std::string> targets;
  if (HasWildcard(platform::LastComponent(full))) {
    if (auto found = files.Search(full, EntryKind::Files)) {
      for (const std::string& name : *found) targets.push_back(DirectoryOf(full) + name);
    }
  } else if (files.Exists(full)) {
    targets.push_back(full);
  }
  if (targets.empty()) {
    console.Write("File not found\n");
    return;
  }
  for (const std::string& target : targets) {
    if (platform::Status done = files.Delete(target); !done) console.Write(done.error() + "\n");
  }
}

}  // namespace bakrun::session
