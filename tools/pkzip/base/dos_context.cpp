/*
 * Loads the drive table, then sets its starting directory; a failed load is returned before that
 * second step.
 */
#include "pkzip/base/dos_context.h"

#include "platform/program_files.h"

namespace bakrun::pkzip {

platform::Result<platform::DosDrives> MakeDosDrives() {
  platform::DosDrives drives;
  if (platform::Status loaded = platform::LoadProgramDriveTable(drives); !loaded) return loaded;
  platform::StartInWorkingDirectory(drives);
  return drives;
}

}  // namespace bakrun::pkzip
