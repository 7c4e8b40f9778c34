#include "pkzip/archive/entry_names.h"

#include <string>
#include <vector>

#include "platform/dos_text.h"

namespace bakrun::pkzip {
namespace {

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

bool EntryMatches(std::string_view filePattern, std::string_view entryName) {
  if (filePattern.size() >= 2 && filePattern[1] == ':') filePattern.remove_prefix(2);
  std::vector<std::string_view> pattern = Components(filePattern);
  std::vector<std::string_view> name = Components(entryName);
  if (pattern.empty() || name.empty()) return false;
  if (pattern.size() == 1) return platform::MatchesDosPattern(pattern[0], name.back());
  if (pattern.size() != name.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (!platform::MatchesDosPattern(pattern[i], name[i])) return false;
  }
  return true;
}

}  // namespace bakrun::pkzip
