#pragma once
// PKZIP's command line: PKZIP [options] zipfile [pattern...]. Options come before the
// archive name, may be grouped ("-pr") and ignore letter case; empty words (the empty
// switch word of a script line) are skipped.

#include <string>
#include <vector>

#include "pkzip/compress/levels.h"
#include "platform/status.h"

namespace bakrun::pkzip {

enum class Action {
  Add,      // add every file, replacing entries of the same name (the default, -a)
  Update,   // -u: add new files and replace entries whose file is newer
  Freshen,  // -f: replace only entries whose file is newer; add nothing new
  Delete,   // -d: delete the entries that match the file patterns
  View,     // -v: list the entries
};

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

std::string UsageText();

}  // namespace bakrun::pkzip
