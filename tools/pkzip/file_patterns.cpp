/*
 * Expands the file patterns of a command into the list of files to archive. Each pattern is split
 * into a DOS directory and a wildcard, the directory is mapped to the host, and one Scanner walks
 * it, going into subdirectories when recursion is asked for. Problems are collected in the result
 * beside the files and do not stop the scan. The same Scanner serves all patterns, so a stored
 * name taken under one pattern is also taken for the later ones.
 */
#include "file_patterns.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include "platform/dos_text.h"

namespace fs = std::filesystem;

namespace bakrun::pkzip {
namespace {

struct PatternParts {
  std::string directory;  // full DOS path
  std::string pattern;    // DOS wildcard for the names
};

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// A last component without wildcards that names an existing directory stands for its whole
// contents: C:\WORK becomes C:\WORK with *.*. Otherwise the text after the last backslash is the
// pattern, so C:\WORK\*.TXT becomes C:\WORK with *.TXT, and a plain file name is a pattern that
// matches itself.
PatternParts SplitPattern(const platform::DosDrives& drives, const std::string& given) {
  std::string full = drives.Absolute(given);
  std::string last = platform::LastComponent(full);
  if (!HasWildcard(last)) {
    auto host = drives.ToHost(full);
    std::error_code ec;
    if (host && fs::is_directory(*host, ec)) return {full, "*.*"};
  }
  std::size_t slash = full.rfind('\\');
  std::string directory = full.substr(0, slash);
  if (directory.size() == 2) directory += '\\';  // "C:" -> "C:\"
  return {directory, last.empty() ? "*.*" : last};
}

class Scanner {
 public:
  Scanner(const ScanRequest& request, ScanResult& result) : request_(request), result_(result) {}

  // Files of this directory are taken before any subdirectory is entered, so in a clash of stored
  // names the file here wins over one further down. The flag matchedAny is only ever set, never
  // cleared, so one variable answers for the whole recursion.
  void ScanDirectory(const fs::path& hostDir, const std::string& dosDir, const std::string& prefix,
                     const std::string& pattern, bool& matchedAny) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(hostDir, ec);
    if (ec) {
      Report(kExitCannotOpenFile, "Can't read directory " + dosDir + ": " + ec.message());
      return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) {
        Report(kExitCannotOpenFile, "Can't read directory " + dosDir + ": " + ec.message());
        break;
      }
      names.push_back(it->path().filename().string());
    }
    // Directory iteration has no defined order. Sorting makes the order of entries, and which of
    // two clashing names is kept, the same on each run.
    std::sort(names.begin(), names.end());
    std::vector<std::string> subdirectories;
    for (const std::string& name : names) {
      fs::path hostPath = hostDir / name;
      auto facts = ExamineName(hostPath);
      if (!facts) {
        // Gone since the listing: nothing to store. Anything else (no search right on the
        // directory, a path too long for the system) would silently leave a file out of
        // the backup.
        if (errno != ENOENT) {
          Report(kExitCannotOpenFile,
                 "Can't read " + platform::JoinDos(dosDir, name) + ": " + std::strerror(errno));
        }
        continue;
      }
      // A backslash separates directories in DOS: stored in an entry name, "..\x" would
      // be extracted outside the target directory by a DOS or Windows tool.
      bool dosName = name.find('\\') == std::string::npos;
      if (facts->directory) {  // never a link to one: links are stored, not followed
        if (dosName) {
          // Set aside whatever the pattern says, since the pattern applies to file names and not
          // to the directories on the way.
          subdirectories.push_back(name);
        } else if (request_.recurse) {
          ReportBackslash(hostPath, dosDir);
        }
        continue;
      }
      bool storable = facts->regular || facts->symlink;
      if (!storable || !platform::MatchesDosPattern(pattern, name)) continue;
      if (!dosName) {
        matchedAny = true;
        ReportBackslash(hostPath, dosDir);
        continue;
      }
      // The archive must not be stored in itself. It does not count as a match, so a pattern that
      // finds nothing else still ends in "No files found".
      if (request_.archive && facts->identity == *request_.archive) continue;
      // Set before the link is read, so an unreadable link gives its own message and not a second
      // one about no files.
      matchedAny = true;
      std::optional<std::string> linkTarget;
      if (facts->symlink) {
        auto target = ReadLinkTarget(hostPath);
        if (!target) {
          Report(kExitCannotOpenFile,
                 "Can't read link " + platform::JoinDos(dosDir, name) + ": " + target.error());
          continue;
        }
        linkTarget = std::move(*target);
      }
      // Without stored paths the bare name is used, so A\X.TXT and B\X.TXT both become X.TXT and
      // Take has to settle the clash.
      std::string entryName = request_.storePaths ? prefix + name : name;
      Take(FoundFile{hostPath.native(), platform::JoinDos(dosDir, name), std::move(entryName),
                     *facts, std::move(linkTarget)});
    }
    if (!request_.recurse) return;
    for (const std::string& name : subdirectories) {
      ScanDirectory(hostDir / name, platform::JoinDos(dosDir, name), prefix + name + "/", pattern,
                    matchedAny);
    }
  }

  void ReportBackslash(const fs::path& hostPath, const std::string& dosDir) {
    Report(kExitCannotOpenFile, "Can't add " + hostPath.string() + " in " + dosDir +
                                    ": its name holds a backslash, which DOS takes for a path");
  }

  void Report(ExitCode code, std::string message) {
    result_.problems.push_back({code, std::move(message)});
  }

 private:
  // Names are compared in upper case, so readme.txt and README.TXT clash although the host may
  // hold both. The first one stays. The same file met again, as with the overlapping patterns
  // *.txt and a*.*, is dropped silently; a different file is reported as a problem.
  void Take(FoundFile file) {
    std::string key = platform::ToUpperAscii(file.entryName);
    auto [it, inserted] = byName_.try_emplace(key, result_.files.size());
    if (!inserted) {
      const FoundFile& first = result_.files[it->second];
      if (first.facts.identity != file.facts.identity) {
        Report(kExitBadFilePattern, "Duplicate name " + file.entryName + ": " + file.dosPath +
                                        " is not stored, " + first.dosPath + " is");
      }
      return;
    }
    result_.files.push_back(std::move(file));
  }

  const ScanRequest& request_;
  ScanResult& result_;
  // Maps the upper-case stored name to an index in result_.files. An index stays right while that
  // vector grows, where a pointer would not.
  std::unordered_map<std::string, std::size_t> byName_;
};

}  // namespace

ScanResult ExpandFilePatterns(const platform::DosDrives& drives, const ScanRequest& request) {
  ScanResult result;
  Scanner scanner(request, result);
  std::vector<std::string> patterns = request.filePatterns;
  if (patterns.empty()) patterns.push_back("*.*");
  for (const std::string& given : patterns) {
    PatternParts parts = SplitPattern(drives, given);
    auto hostDir = drives.ToHost(parts.directory);
    std::error_code ec;
    if (!hostDir) {
      scanner.Report(kExitBadFilePattern, hostDir.error());
      continue;
    }
    if (!fs::is_directory(*hostDir, ec)) {
      scanner.Report(kExitBadFilePattern, "Path not found: " + parts.directory);
      continue;
    }
    // Starts afresh for each pattern, so every pattern that matches nothing gets its own message
    // even if others found files.
    bool matchedAny = false;
    scanner.ScanDirectory(*hostDir, parts.directory, "", parts.pattern, matchedAny);
    if (!matchedAny) {
      scanner.Report(kExitNothingToDo,
                     "No files found for " + platform::JoinDos(parts.directory, parts.pattern));
    }
  }
  return result;
}

}  // namespace bakrun::pkzip
