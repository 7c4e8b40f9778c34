#pragma once
// The exit status of PKZIP.EXE, numbered as PKZIP numbers its errorlevels so that a batch
// script written for PKZIP can test them. A run that meets several problems ends with
// the status of the first one.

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

// Collects the outcome of a run: the first problem decides the exit status.
class RunOutcome {
 public:
  void Fail(ExitCode code) {
    if (code_ == kExitOk) code_ = code;
  }
  ExitCode Code() const { return code_; }
  bool ok() const { return code_ == kExitOk; }

 private:
  ExitCode code_ = kExitOk;
};

}  // namespace bakrun::pkzip
