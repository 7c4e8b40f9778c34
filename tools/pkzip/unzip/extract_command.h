#pragma once
// PKUNZIP.EXE's work: extracting (restoring) the entries of an archive into a target
// directory, or testing them, as the options say.

#include "pkzip/base/exit_codes.h"
#include "pkzip/base/report.h"
#include "pkzip/unzip/unzip_command_line.h"
#include "platform/dos_drives.h"

namespace bakrun::pkzip {

// Extract (the default) or test (-t). Lines as PKUNZIP prints them:
//
//   Searching ZIP: C:\HOME\ANN\BAKRUN\WORK.zip
//     Inflating: notes.txt
//    Extracting: empty.dat
//       Linking: latest -> notes.txt
//      Skipping: old.txt  (exists; -o overwrites)
//       Testing: notes.txt  OK
UnzipExitCode RunExtract(const UnzipOptions& options, platform::DosDrives& drives, Report& report);

}  // namespace bakrun::pkzip
