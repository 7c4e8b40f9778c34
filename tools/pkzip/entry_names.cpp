/*
 * Tests an archive entry's name against a DOS file specification by cutting both into components
 * and matching these with DOS wildcards.
 */
#include "entry_names.h"

#include <string>
#include <vector>

#include "platform/dos_text.h"

namespace bakrun::pkzip {
namespace {

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end to flush the last component.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

bool EntryMatches(std::string_view fileSpec, std::string_view entryName) {
  if (fileSpec.size() >= 2 && fileSpec[1] == ':') fileSpec.remove_prefix(2);
  std::vector<std::string_view> spec = Components(fileSpec);
  std::vector<std::string_view> name = Components(entryName);
  if (spec.empty() || name.empty()) return false;
  // A lone pattern ignores directories: *.txt matches docs/a.txt, while docs\*.txt matches only
  // names of exactly two components.
  if (spec.size() == 1) return platform::MatchesDosPattern(spec[0], name.back());
  if (spec.size() != name.size()) return false;
  for (std::size_t i = 0; i < spec.size(); ++i) {
    if (!platform::MatchesDosPattern(spec[i], name[i])) return false;
  }
  return true;
}

}  // namespace bakrun::pkzip
