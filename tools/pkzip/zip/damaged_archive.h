#pragma once
// What a run that writes an archive does with the damage its reading found: it says that the
// end is damaged (the archive is then written anew, whole, from its central directory), and
// leaves out every entry that libzip would carry along broken, naming each in the words of
// -v. A run that leaves one out ends with the archive error, though it writes the archive.

#include <string>

#include "pkzip/archive/archive.h"
#include "pkzip/base/exit_codes.h"
#include "pkzip/base/report.h"
#include "platform/status.h"

namespace bakrun::pkzip {

// Fails only when an entry cannot be taken out: the archive is not written then.
platform::Status LeaveOutTheDamage(Archive& archive, const std::string& zipDos, Report& report,
                                   RunOutcome& outcome);

}  // namespace bakrun::pkzip
