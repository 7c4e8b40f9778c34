#pragma once
// PKUNZIP's command line: PKUNZIP [options] zipfile [target directory] [file patterns...].
// Options come before the archive name, may be grouped ("-do") and ignore letter case;
// empty words are skipped. The word after the archive is the target directory when it
// ends with a backslash (or slash), is a bare drive ("D:"), or names a directory that
// exists; otherwise it is the first file pattern and the target is the current directory.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bakrun::pkzip {

enum class UnzipAction {
  Extract,  // the default
  Test,     // -t: inflate every entry and check its CRC and size; write nothing
  View,     // -v: list the entries, as PKZIP -v does
};

struct UnzipOptions {
  UnzipAction action = UnzipAction::Extract;
  bool restorePaths = false;  // -d: restore the stored paths, making directories
  bool overwrite = false;     // -o: replace existing files
  bool newerOnly = false;     // -n: only entries newer than the file on disk
  bool help = false;          // -h, -?, --help, or no words at all
  bool version = false;       // --version
  // -k<file>: write the DOS paths of the existing files that were kept, one a line (an
  // empty file when none was), so that a caller can say which.
  std::string keptList = {};
  std::string zipFile = {};          // as given, with ".ZIP" added when it has no extension
  std::string targetDirectory = {};  // as given; empty: the current directory
  std::vector<std::string> filePatterns = {};
  bool operator==(const UnzipOptions&) const = default;
};

// Whether a DOS path names an existing directory, for telling the target from a file pattern.
using IsDirectory = std::function<bool(const std::string& dosPath)>;

// Fails with a message for an unknown option, conflicting actions or no archive name.
platform::Result<UnzipOptions> ParseUnzipCommandLine(const std::vector<std::string>& words,
                                                     const IsDirectory& isDirectory);

std::string UnzipUsageText();

}  // namespace bakrun::pkzip
