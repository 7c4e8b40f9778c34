#pragma once
// The exit statuses of PKZIP.EXE and PKUNZIP.EXE, numbered as PKZIP and PKUNZIP number
// their errorlevels, so that a batch script written for them can test them. A run that
// meets several problems ends with the status of the first one.

namespace bakrun::pkzip {

enum ExitCode : int {
  kExitOk = 0,
  kExitBadFilePattern = 1,   // a file pattern whose directory does not exist, or a name taken twice
  kExitZipFileError = 3,     // the archive is no ZIP file, is broken, or could not be written
  kExitNothingToDo = 12,     // no file matched a file pattern, or no entry matched for -d
  kExitZipNotFound = 13,     // -d, -f or -v on an archive that does not exist
  kExitCannotCreate = 14,    // the archive's directory is missing or not writable
  kExitBadParameters = 16,   // unknown or conflicting options, no archive named, bad drive table
  kExitCannotOpenFile = 18,  // a file to archive could not be opened or read, or has no DOS name
  kExitInterrupted = 255,    // stopped by a signal; the old archive is left as it was
};

// The exit status of PKUNZIP.EXE, numbered as PKUNZIP numbers its errorlevels.
enum UnzipExitCode : int {
  kUnzipOk = 0,
  kUnzipEntrySkipped = 1,    // an entry refused (unsafe name or path), encrypted or unsupported
  kUnzipEntryDamaged = 2,    // an entry's data is broken: CRC, size or inflate error
  kUnzipArchiveError = 3,    // the archive is no ZIP file or its directory is broken
  kUnzipNotFound = 9,        // the archive does not exist
  kUnzipBadParameters = 10,  // unknown or conflicting options, no archive named, bad drive table
  kUnzipNoneMatched = 11,    // no entry matched the file patterns
  kUnzipCannotWrite = 50,    // a file or directory could not be written (a full disk among others)
  kUnzipInterrupted = 255,   // stopped by a signal; no file is left half written
};

// Collects the outcome of a run: the first problem decides the exit status.
template <typename Status, Status kOk>
class FirstProblem {
 public:
  void Fail(Status code) {
    if (code_ == kOk) code_ = code;
  }
  Status Code() const { return code_; }
  bool ok() const { return code_ == kOk; }

 private:
  Status code_ = kOk;
};

using RunOutcome = FirstProblem<ExitCode, kExitOk>;
using UnzipOutcome = FirstProblem<UnzipExitCode, kUnzipOk>;

}  // namespace bakrun::pkzip
