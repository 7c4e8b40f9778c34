#pragma once
// The directory that holds the archiver program.

#include <string>

#include "platform/dos_files.h"

namespace bakrun::backup {

// The directory (ending with a backslash) holds a non-empty "pkzip.exe". Names are
// looked up without regard to case, so PKZIP.EXE counts too.
bool HoldsArchiver(const platform::DosFiles& files, const std::string& directory);

}  // namespace bakrun::backup
