#pragma once
// The DOS view PKZIP.EXE works in: the drive table "drives.cfg" beside the program file,
// and the host's current directory as the current DOS drive and directory, so that
// relative file patterns mean what they meant in the DOS session that started it.

#include "platform/dos_drives.h"
#include "platform/status.h"

namespace bakrun::pkzip {

platform::Result<platform::DosDrives> MakeDosDrives();

}  // namespace bakrun::pkzip
