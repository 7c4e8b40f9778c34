#pragma once
// The directory that holds the archiver program (and the restorer beside it).

#include <string>

#include "platform/dos_files.h"

namespace bakrun::backup {

// The directory (ending with a backslash) holds a non-empty "pkzip.exe". Names are
// looked up without regard to case, so PKZIP.EXE counts too.
bool HoldsArchiver(const platform::DosFiles& files, const std::string& directory);

// The same directory holds a non-empty "pkunzip.exe", the restorer beside the archiver.
bool HoldsRestorer(const platform::DosFiles& files, const std::string& directory);

}  // namespace bakrun::backup
