#pragma once
// File patterns of -d and -v name archive entries, not files: "*.TXT" matches the base name
// of entries in every directory, "SUB\*.TXT" (or "SUB/*.TXT") the whole stored path,
// directory by directory. Letter case is ignored and a leading drive or backslash is
// dropped, so a file pattern copied from a DOS path still matches.

#include <string>
#include <string_view>
#include <vector>

namespace bakrun::pkzip {

bool EntryMatches(std::string_view filePattern, std::string_view entryName);

// For each stored name, whether the file patterns pick it, as -d picks what it deletes. A
// pattern with a wildcard picks what EntryMatches matches. A plain name picks the entries
// of exactly that name, so that of "index.html" and "Index.html" only the one named goes;
// where no entry has exactly that name, it picks those of that name in any letter case.
std::vector<bool> PickedEntries(const std::vector<std::string>& filePatterns,
                                const std::vector<std::string_view>& names);

}  // namespace bakrun::pkzip
