#pragma once
// PKUNZIP.EXE's work: extracting (restoring) the entries of an archive into a target
// directory, or testing them, as the options say.

#include "exit_codes.h"
#include "platform/dos_drives.h"
#include "report.h"
#include "unzip_command_line.h"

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
