#pragma once
// PKZIP's command line: PKZIP [options] zipfile [pattern...]. Options come before the
// archive name, may be grouped ("-pr") and ignore letter case; empty words (the empty
// switch word of a script line) are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bakrun::pkzip {

enum class Action {
  Add,      // add every file, replacing entries of the same name (the default, -a)
  Update,   // -u: add new files and replace entries whose file is newer
  Freshen,  // -f: replace only entries whose file is newer; add nothing new
  Delete,   // -d: delete the entries that match the file patterns
  View,     // -v: list the entries
};

// Compression levels of -e: libdeflate levels; 0 stores without compressing. -ex is
// libdeflate's 12: its levels 10 to 12 parse near-optimally and make text about 6% smaller
// than 9 does (which is hardly smaller than 7), at about twice the time of 9.
inline constexpr int kLevelMaximal = 12;   // -ex (also plain -e)
inline constexpr int kLevelNormal = 6;     // -en, the default
inline constexpr int kLevelFast = 3;       // -ef
inline constexpr int kLevelSuperFast = 1;  // -es
inline constexpr int kLevelStore = 0;      // -e0

struct Options {
  Action action = Action::Add;
  bool storePaths = false;  // -p: keep paths below the file pattern's directory
  bool recurse = false;     // -r: descend into subdirectories
  int level = kLevelNormal;
  bool help = false;         // -h, -?, --help, or no words at all
  bool version = false;      // --version
  std::string zipFile = {};  // as given, with ".ZIP" added when it has no extension
  std::vector<std::string> filePatterns = {};
  bool operator==(const Options&) const = default;
};

// Fails with a message for an unknown option, conflicting actions or no archive name.
// Pure: it reads only its words, so a test or a fuzzer may call it on any argv.
platform::Result<Options> ParseCommandLine(const std::vector<std::string>& words);

// "WORK" -> "WORK.ZIP"; a name with an extension stays as it is ("WORK.zip", "A.B").
std::string WithZipExtension(std::string_view zipFile);

std::string UsageText();

}  // namespace bakrun::pkzip
