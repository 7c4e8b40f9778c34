/*
 * Builds the drive mapping a run works with, loading the drive table beside the executable before
 * the host's current directory is translated into a DOS path.
 */
#include "dos_context.h"

#include <filesystem>
#include <system_error>

#include "platform/program_files.h"

namespace bakrun::pkzip {

platform::Result<platform::DosDrives> MakeDosDrives() {
  platform::DosDrives drives;
  std::filesystem::path program = platform::ExecutablePath();
  if (!program.empty()) {
    platform::Status loaded = drives.LoadDriveTable(program.parent_path() / kDriveTableName);
    if (!loaded) return loaded;
  }
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) return drives;  // no current directory: C:\ stays current
  // A directory with no DOS form is no error: the drives are returned with their current directory
  // unchanged.
  if (auto dos = drives.ToDos(here)) {
    if (drives.SetCurrentDrive((*dos)[0]).ok()) (void)drives.SetCurrentDirectory(*dos);
  }
  return drives;
}

}  // namespace bakrun::pkzip
