/*
 * Checks that the archive exists and its directory can be written, opens it, takes out broken
 * entries, then deletes the picked ones and closes it. The deletions take effect only when Close
 * succeeds, so the earlier returns leave the file as it was. Each failure is reported and has its
 * own return with an exit code.
 */
#include "pkzip/zip/delete_command.h"

#include "pkzip/archive/archive.h"
#include "pkzip/archive/entry_names.h"
#include "pkzip/base/host_files.h"
#include "pkzip/zip/damaged_archive.h"

namespace bakrun::pkzip {

ExitCode RunDelete(const Options& options, const platform::DosDrives& drives, Report& report) {
  std::string zipDos = drives.Absolute(options.zipFile);
  auto zipHost = drives.ToHost(zipDos);
  auto facts = zipHost ? ExamineFile(*zipHost) : std::nullopt;
  if (!facts || !facts->regular) {
    report.Problem("Can't find ZIP file " + zipDos);
    return kExitZipNotFound;
  }
  // Checked before the archive is opened, so that a directory without write access ends the run
  // before any entry is reported as deleted.
  if (auto writable = CheckDirectoryWritable(zipHost->parent_path()); !writable) {
    report.Problem("Can't change ZIP file " + zipDos + ": " + writable.error());
    return kExitCannotCreate;
  }
  auto archive = Archive::Open(*zipHost, false, [&] { report.Waiting(zipDos); });
  if (!archive) {
    report.Problem("Can't open ZIP file " + zipDos + ": " + archive.error());
    return kExitZipFileError;
  }
  RunOutcome outcome;
  if (auto left = LeaveOutTheDamage(*archive, zipDos, report, outcome); !left) {
    report.Problem("Can't open ZIP file " + zipDos + ": " + left.error());
    return kExitZipFileError;
  }
  std::vector<const StoredEntry*> doomed;
  // Both names and doomed refer into this vector, so it must not be changed or go away while they
  // are in use.
  std::vector<StoredEntry> entries = archive->Entries();
  std::vector<std::string_view> names;
  names.reserve(entries.size());
  for (const StoredEntry& entry : entries) names.push_back(entry.name);
  // One flag for each name, in the same order, so picked[i] belongs to entries[i].
  const std::vector<bool> picked = PickedEntries(options.filePatterns, names);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (picked[i]) doomed.push_back(&entries[i]);
  }
  if (doomed.empty()) {
    report.Problem("Nothing to do!");
    return kExitNothingToDo;
  }
  report.Archive(false, zipDos);
  for (const StoredEntry* entry : doomed) {
    if (auto deleted = archive->Delete(entry->index); !deleted) {
      report.Problem(deleted.error() + "; " + zipDos + " is not changed");
      return kExitZipFileError;
    }
    report.Deleted(entry->name);
  }
  if (auto closed = archive->Close(); !closed) {
    // Asked only after Close has failed: an interrupt that comes too late to stop the writing does
    // not turn a finished run into an interrupted one.
    if (Interrupted()) {
      report.Problem("Interrupted; " + zipDos + " is not changed");
      return kExitInterrupted;
    }
    report.Problem("Can't write ZIP file " + zipDos + ": " + closed.error() +
                   "; it is not changed");
    return kExitZipFileError;
  }
  // Carries the archive error when LeaveOutTheDamage took out a broken entry, even though the
  // archive was written.
  return outcome.Code();
}

}  // namespace bakrun::pkzip
