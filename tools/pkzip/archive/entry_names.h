#pragma once
// File patterns of -d and -v name archive entries, not files: "*.TXT" matches the base name
// of entries in every directory, "SUB\*.TXT" (or "SUB/*.TXT") the whole stored path,
// directory by directory. Letter case is ignored and a leading drive or backslash is
// dropped, so a file pattern copied from a DOS path still matches.

#include <string_view>

namespace bakrun::pkzip {

bool EntryMatches(std::string_view filePattern, std::string_view entryName);

}  // namespace bakrun::pkzip
