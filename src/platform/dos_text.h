#pragma once
// Text helpers for DOS paths and names: joining, wildcards, letter case.
// DOS paths are byte strings; letter case is folded for ASCII letters only.

#include <string>
#include <string_view>

namespace bakrun::platform {

// Joins a directory and a name with exactly one backslash between them: a separator is
// added only where the directory does not already end with one ("C:\" + "x" = "C:\x").
std::string JoinDos(std::string_view directory, std::string_view name);

// True when both texts are equal without regard to the case of letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// DOS wildcard match, letter case ignored: "*" any run of characters, "?" one character,
// and "*.*" (or "*") every name, also names without a dot.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// The text without leading and trailing spaces (only the space character, as BASIC's Trim).
std::string TrimSpaces(std::string_view text);

// The text after the last backslash; the whole text when it holds none.
std::string LastComponent(std::string_view path);

// Upper-case ASCII copy.
std::string ToUpperAscii(std::string_view text);

}  // namespace bakrun::platform
