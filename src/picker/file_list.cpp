/*
 * Lists the files of one directory whose names match a semicolon-separated set of patterns.
 * Changing the directory or the pattern stores the new value and refills the whole list from disk.
 * Until a directory is set, the list stays empty, but a pattern given earlier is kept for the
 * first fill.
 */
#include "picker/file_list.h"

#include <vector>

#include "picker/name_order.h"
#include "platform/dos_text.h"

namespace bakrun::picker {
namespace {

std::vector<std::string> SplitPatterns(std::string_view pattern) {
  std::vector<std::string> patterns;
  std::size_t start = 0;
  // For "*.zip; *.txt" the pieces start at 0 and 6, the second is trimmed, and start becomes 13,
  // past the size of 12, which ends the loop.
  while (start <= pattern.size()) {
    std::size_t end = pattern.find(';', start);
    if (end == std::string_view::npos) end = pattern.size();
    std::string one = platform::TrimSpaces(pattern.substr(start, end - start));
    if (!one.empty()) patterns.push_back(std::move(one));
    start = end + 1;
  }
  return patterns;
}

// An empty list of patterns matches every name.
bool MatchesAny(const std::vector<std::string>& patterns, const std::string& name) {
  if (patterns.empty()) return true;
  for (const std::string& one : patterns) {
    if (platform::MatchesDosPattern(one, name)) return true;
  }
  return false;
}

}  // namespace

FileList::FileList(forms::Form& form, forms::Control* holder, std::string name,
                   forms::Rect geometry)
    : ListControl(form, holder, std::move(name), forms::ControlKind::ListBox, geometry),
      files_(form.Host().Files()) {}

platform::Status FileList::SetPath(std::string_view dosPath) {
  std::string full = files_.Drives().Absolute(dosPath);
  if (!files_.IsDirectory(full)) {
    if (auto host = files_.Drives().ToHost(full); !host) return host.status();
    return platform::Status::Fail("Path not found: " + full);
  }
  // Stored only once the directory is known to exist, so a failure keeps the old path and lines.
  path_ = std::move(full);
  Refresh();
  return platform::Status::Ok();
}

void FileList::SetPattern(std::string pattern) {
  pattern_ = std::move(pattern);
  Refresh();
}

void FileList::Refresh() {
  Clear();
  if (path_.empty()) return;
  // One search for all names, filtered below, so a file matching two patterns is listed once.
  auto names = files_.Search(platform::JoinDos(path_, "*.*"), platform::EntryKind::Files);
  if (!names) return;  // an unreadable directory lists no files
  std::vector<std::string> patterns = SplitPatterns(pattern_);
  SortNames(*names);
  for (const std::string& name : *names) {
    if (MatchesAny(patterns, name)) AddItem(name);
  }
}

}  // namespace bakrun::picker
