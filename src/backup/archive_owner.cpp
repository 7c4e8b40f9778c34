/*
 * Keeps two directories from mixing in one archive, by comparing names and by reading the
 * directory recorded in the archive's comment. MayBackUpInto() checks the archive itself;
 * EntrySharingArchive() and SharedArchiveWarning() find and word the same clash among list
 * entries, before an archive need exist. ReadArchiveFacts() and ArchiveNameFits() supply the
 * figures and the name limit around a job. The functions share no state: they read the files
 * afresh or work on their arguments alone.
 */
#include "backup/archive_owner.h"

#include "backup/batch_script.h"

#include "components/archive_note.h"
#include "components/archive_record.h"
#include "components/zip_info.h"
#include "platform/dos_text.h"

namespace bakrun::backup {

std::optional<std::string> RecordedOwner(const platform::DosFiles& files,
                                         const std::string& archive) {
  if (!files.Exists(archive)) return std::nullopt;
  components::ZipInfo info(files.Drives());
  info.SetZipFile(archive);
  return components::RecordedDirectory(info.ArchiveComment());
}

namespace {

// An archive whose end was damaged lost the end of its record with it: when what survives
// begins this directory's record, the job writes the archive anew, record and all.
bool HoldsThisRecordCutShort(const platform::DosFiles& files, const std::string& directory,
                             const std::string& archive) {
  if (!files.Exists(archive)) return false;
  components::ZipInfo info(files.Drives());
  info.SetZipFile(archive);
  // Without a stated length the answer is false, and RecordedOwner() decides alone.
  auto stated = info.StatedCommentLength();
  return stated && components::MendedRecord(info.ArchiveComment(), *stated,
                                            files.Drives().HostSpelling(directory));
}

}  // namespace

platform::Status MayBackUpInto(const platform::DosFiles& files, const std::string& directory,
                               const std::string& archive) {
  // Asked first: a damaged record of this same directory passes whatever RecordedOwner() would
  // read from it.
  if (HoldsThisRecordCutShort(files, directory, archive)) return platform::Status::Ok();
  auto owner = RecordedOwner(files, archive);
  // No owner passes too, or a first backup, with no archive yet, would be refused.
  if (!owner || components::RecordMeans(files.Drives(), *owner, directory))
    return platform::Status::Ok();
  // The archive by the name it has: "Photos.zip" is the archive of "...\photos" too.
  return platform::Status::Fail(
      "its archive " + files.Drives().HostSpelling(archive) + " holds the backup of " + *owner +
      " (one directory, one archive: back up their parent, or rename one of them)");
}

// With "C:\home\notes" as the directory, "C:\home\NOTES" is skipped as the same entry, while
// "C:\work\notes" has the same archive name and is returned. The first match in list order wins.
std::optional<std::string> EntrySharingArchive(const std::vector<std::string>& entries,
                                               const std::string& directory) {
  auto name = ArchiveName(directory);
  if (!name || name->empty()) return std::nullopt;
  for (const std::string& entry : entries) {
    auto other = ArchiveName(entry);
    if (other && platform::EqualsIgnoringCase(*other, *name) &&
        !platform::EqualsIgnoringCase(entry, directory)) {
      return entry;
    }
  }
  return std::nullopt;
}

std::string SharedArchiveWarning(const std::string& added, const std::string& other,
                                 const std::string& archiveName) {
  return added + " and " + other + " would both be backed up into " + archiveName +
         ".zip. One directory, one archive: the archive keeps the first one backed up, and "
         "the other's backup fails. Back up their parent directory instead, or rename one "
         "of them.";
}

std::optional<ArchiveFacts> ReadArchiveFacts(const platform::DosFiles& files,
                                             const std::string& archive) {
  auto length = files.FileLength(archive);
  if (!length) return std::nullopt;
  components::ZipInfo info(files.Drives());
  info.SetZipFile(archive);
  // A file that exists but does not open as a ZIP gives none, not an archive of 0 entries.
  if (!info.LastError().empty()) return std::nullopt;
  // A missing or unreadable note counts as 0 left out.
  std::uint64_t leftOut = 0;
  if (auto note = files.ReadNote(archive, components::kLeftOutNoteName))
    leftOut = components::SpecialFilesInNote(*note).value_or(0);
  return ArchiveFacts{info.ItemCount(), *length, leftOut};
}

platform::Status ArchiveNameFits(const std::string& name) {
  // Counted in bytes with the extension: a name of 251 bytes makes 255 and fits, one of 252 makes
  // 256 and fails.
  const std::string file = name + ".zip";
  if (file.size() <= kLongestFileName) return platform::Status::Ok();
  return platform::Status::Fail("its archive name would be " + std::to_string(file.size()) +
                                " bytes long, longer than " + std::to_string(kLongestFileName) +
                                " bytes (the longest file name)");
}

}  // namespace bakrun::backup
