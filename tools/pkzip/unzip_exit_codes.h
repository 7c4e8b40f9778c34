#pragma once
// The exit status of PKUNZIP.EXE, numbered as PKUNZIP numbers its errorlevels, so that a
// batch script written for PKUNZIP can test them. The first problem decides.

namespace bakrun::pkzip {

enum UnzipExitCode : int {
  kUnzipOk = 0,
  kUnzipEntrySkipped = 1,    // an entry refused (unsafe name or path), encrypted or unsupported
  kUnzipEntryDamaged = 2,    // an entry's data is broken: CRC, size or inflate error
  kUnzipArchiveError = 3,    // the archive is no ZIP file or its directory is broken
  kUnzipNotFound = 9,        // the archive does not exist
  kUnzipBadParameters = 10,  // unknown or conflicting options, no archive named, bad drive table
  kUnzipNoneMatched = 11,    // no entry matched the file specs
  kUnzipCannotWrite = 50,    // a file or directory could not be written (a full disk among others)
  kUnzipInterrupted = 255,   // stopped by a signal; no file is left half written
};

}  // namespace bakrun::pkzip
