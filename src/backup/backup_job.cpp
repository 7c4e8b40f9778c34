/*
 * Makes a job's decisions about the old archive and words its failures, without running the job.
 * OldArchiveOf() gives the pair of paths that DecideIncludeOld() and RemoveLeftoverCopy() work on;
 * both compare content, so that only a byte-for-byte copy is treated as the program's to replace
 * or delete. The remaining functions sort out list entries that make no job and build texts for
 * the log, standard error and the closing message.
 */
#include "backup/backup_job.h"

#include <algorithm>
#include <filesystem>

#include "backup/batch_script.h"
#include "platform/dos_text.h"

namespace bakrun::backup {

OldArchive OldArchiveOf(const std::string& directory, const std::string& programDirectory,
                        const std::string& name) {
  return {platform::JoinDos(programDirectory, name + ".zip"),
          platform::JoinDos(directory, name + ".zip")};
}

IncludeDecision DecideIncludeOld(const platform::DosFiles& files, const std::string& directory,
                                 const std::string& programDirectory, const OldArchive& old,
                                 bool wanted) {
  // The default decision has an empty note: nothing is brought in and nothing is said.
  if (!wanted || files.SameFile(directory, programDirectory)) return {};
  // A symbolic link under the archive's name is the directory's own too, and is never
  // read: the copy line would refuse to write through it, and a root backup must not
  // open whatever file or device it names.
  if (files.IsSymbolicLink(old.copyInDirectory) ||
      (files.Exists(old.copyInDirectory) && !files.SameContent(old.copyInDirectory, old.archive))) {
    return {false, old.copyInDirectory +
                       " belongs to the directory: the old archive is not brought in, " +
                       "so that this file is neither overwritten nor deleted"};
  }
  return {true, {}};
}

void RemoveLeftoverCopy(const platform::DosFiles& files, const OldArchive& old) {
  // The link is ruled out first, as one that leads to the archive could compare equal.
  if (!files.IsSymbolicLink(old.copyInDirectory) &&
      files.SameContent(old.copyInDirectory, old.archive)) {
    (void)files.Delete(old.copyInDirectory);
  }
}

std::string NotADosPathReason(const platform::DosDrives& drives, const std::string& entry) {
  const std::string line = platform::TrimSpaces(entry);
  // A slash found here also means the line is not empty, so front() below has a character to read.
  if (line.find('/') == std::string::npos) return {};
  const std::string notDos = "the line is a Linux path, not a DOS path";
  if (line.front() == '/' && line.find('\\') == std::string::npos) {
    // Normalizing resolves "..", "." and doubled slashes: "/home/ann/../bob" becomes "/home/bob"
    // before the drive lookup.
    auto dos = drives.ToDos(std::filesystem::path(line).lexically_normal());
    if (!dos) return notDos + ", and it lies on no drive (drives.cfg maps them)";
    // A trailing backslash goes, but "C:\", three characters long, keeps its own.
    if (dos->size() > 3 && dos->back() == '\\') dos->pop_back();
    return notDos + ": write it as " + *dos;
  }
  std::string backslashed = line;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // The size comes first so that the indexes exist: "C:/docs" with its slash turned is full,
  // "docs/a" is not.
  const bool full = backslashed.size() >= 3 && backslashed[1] == ':' && backslashed[2] == '\\';
  if (!full) return "the line is not a full DOS path: write it as one, such as C:\\home\\ann\\docs";
  return "the line is not a DOS path: write it with backslashes, as " + backslashed;
}

bool SkippedInSilence(const platform::DosDrives& drives, const std::string& entry) {
  // An entry with a reason to report is not silent, even when it gives no archive name.
  if (!NotADosPathReason(drives, entry).empty()) return false;
  auto name = ArchiveName(entry);
  return !name || name->empty();
}

int SubdirectoryCount(const platform::DosFiles& files, const std::string& directory) {
  auto names = files.Search(platform::JoinDos(directory, "*.*"), platform::EntryKind::Directories);
  // An unreadable directory counts as 0, which SubdirectoriesLeftOut() turns into no note.
  if (!names) return 0;
  return static_cast<int>(std::count_if(names->begin(), names->end(), [&](const std::string& name) {
    return !files.IsSymbolicLink(platform::JoinDos(directory, name));
  }));
}

std::string SubdirectoriesLeftOut(int count) {
  if (count <= 0) return {};
  return ", " + std::to_string(count) + (count == 1 ? " subdirectory" : " subdirectories") +
         " left out (Backup Subdirs is off)";
}

std::string TrackLineFailure(bool directoryExists, const std::string& error) {
  // A missing directory is named as the cause in place of whatever error came with it.
  return directoryExists ? error : "the directory does not exist";
}

std::string SessionStartFailure(const std::string& pif) {
  return "the DOS session " + pif + " cannot be started";
}

std::string NotBackedUp(const std::string& directory, const std::string& reason) {
  return directory + " is not backed up: " + reason;
}

std::string FailedJobsMessage(const std::vector<FailedJob>& failed) {
  std::string text = failed.size() == 1 ? "This backup failed:\n"
                                        : std::to_string(failed.size()) + " backups failed:\n";
  for (const FailedJob& job : failed) text += "\n" + job.directory + ": " + job.reason;
  return text + "\n\nHelp > Backup log keeps every job's result.";
}

}  // namespace bakrun::backup
