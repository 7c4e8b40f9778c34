/*
 * Matches file patterns against stored entry names, one path component at a time. Pattern and name
 * are both split at either kind of slash, and the two exported functions share that walk,
 * differing in how a pair of components is compared: by DOS wildcard rules, or byte for byte.
 * PickedEntries settles for each pattern which comparison holds, after looking through the names
 * for an exact one.
 */
#include "pkzip/archive/entry_names.h"

#include <algorithm>

#include "platform/dos_text.h"

namespace bakrun::pkzip {
namespace {

// The parts are views into `path`, so its text must outlive them.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the last character, so that the end closes the last component as a slash
  // would. Empty components are dropped: "\SUB//A.TXT" gives "SUB" and "A.TXT".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string_view WithoutDrive(std::string_view filePattern) {
  if (filePattern.size() >= 2 && filePattern[1] == ':') filePattern.remove_prefix(2);
  return filePattern;
}

// Whether the components of a pattern match those of a name: each by `matches`, the base
// name alone for a pattern of one component.
template <typename Matches>
bool ComponentsMatch(std::string_view filePattern, std::string_view entryName,
                     const Matches& matches) {
  std::vector<std::string_view> pattern = Components(WithoutDrive(filePattern));
  std::vector<std::string_view> name = Components(entryName);
  // A pattern such as "C:\" has no components left and matches nothing; the test also keeps back()
  // off an empty vector.
  if (pattern.empty() || name.empty()) return false;
  if (pattern.size() == 1) return matches(pattern[0], name.back());
  if (pattern.size() != name.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (!matches(pattern[i], name[i])) return false;
  }
  return true;
}

bool ExactlyNamed(std::string_view filePattern, std::string_view entryName) {
  return ComponentsMatch(filePattern, entryName,
                         [](std::string_view a, std::string_view b) { return a == b; });
}

bool HasWildcard(std::string_view filePattern) {
  return filePattern.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

bool EntryMatches(std::string_view filePattern, std::string_view entryName) {
  return ComponentsMatch(filePattern, entryName,
                         [](std::string_view pattern, std::string_view name) {
                           return platform::MatchesDosPattern(pattern, name);
                         });
}

std::vector<bool> PickedEntries(const std::vector<std::string>& filePatterns,
                                const std::vector<std::string_view>& names) {
  std::vector<bool> picked(names.size(), false);
  for (const std::string& pattern : filePatterns) {
    // One exact hit anywhere turns off the looser match for the whole pattern, so it has to be
    // known before the first pick. With the names "SUB/a.txt" and "A.TXT", the pattern "a.txt"
    // picks just the first.
    const bool exactly = !HasWildcard(pattern) &&
                         std::any_of(names.begin(), names.end(), [&](std::string_view name) {
                           return ExactlyNamed(pattern, name);
                         });
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (exactly ? ExactlyNamed(pattern, names[i]) : EntryMatches(pattern, names[i]))
        picked[i] = true;
    }
  }
  return picked;
}

}  // namespace bakrun::pkzip
