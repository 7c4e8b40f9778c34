/*
 * Restores or tests the entries of a ZIP archive and turns what happened into one exit code.
 * RunExtract finds and opens the archive, reads its entries, and hands them to one Unzip object,
 * which either tests them or extracts them below a target directory. Each entry ends as restored,
 * kept, skipped, refused or failed; the last three are reported as problems and recorded in a
 * shared outcome, and the run goes on with the next entry unless it is interrupted or the disk is
 * full. Facts of directories are collected on the way and set at the end.
 */
#include "pkzip/unzip/extract_command.h"

#include <algorithm>
#include <set>

#include "pkzip/archive/archive.h"
#include "pkzip/archive/entry_names.h"
#include "pkzip/base/dos_time.h"
#include "pkzip/base/host_files.h"
#include "pkzip/unzip/entry_path.h"
#include "pkzip/unzip/restore_files.h"
#include "platform/dos_files.h"
#include "platform/dos_text.h"

namespace bakrun::pkzip {
namespace {

using platform::Status;

// The permission bits that a restore gives back: read, write and execute. Set-user-ID,
// set-group-ID and sticky bits are dropped, as unzip drops them, so that an archive cannot
// make a program that runs with its restorer's rights.
constexpr std::uint32_t kRestoredPermissions = 0777;
// A link's target is a path: never longer than the system's longest.
constexpr std::uint64_t kLongestLinkTarget = 4095;

// What a directory entry asks for, held back until the entries have been gone through. The
// components are relative to the target directory.
struct DirectoryFacts {
  std::vector<std::string> components;
  // Empty when the entry carries no Unix mode, so a missing mode is not mistaken for mode 0.
  std::optional<std::uint32_t> permissions;
  std::time_t mtime = 0;
};

// The state of one run. It holds the options, the archive and the report by reference, so they
// must outlive it.
class Unzip {
 public:
  Unzip(const UnzipOptions& options, const Archive& archive, Report& report)
      : options_(options), archive_(archive), report_(report) {}

  UnzipExitCode Extract(const DirectoryHandle& target, const std::string& targetDos,
                        const std::vector<StoredEntry>& entries);
  UnzipExitCode Test(const std::vector<StoredEntry>& entries);
  const std::vector<std::string>& Kept() const { return kept_; }
  // Lets the caller record a failure from before the entries were handled, so that it counts in
  // the code returned by Extract or Test.
  void Fail(UnzipExitCode code) { outcome_.Fail(code); }

 private:
  void ExtractEntry(const StoredEntry& entry);
  // `where` is the path below the target, its last component the name in `directory`.
  void ExtractFile(const StoredEntry& entry, const DirectoryHandle& directory,
                   const std::vector<std::string>& where, bool replace);
  void ExtractLink(const StoredEntry& entry, const DirectoryHandle& directory,
                   const std::vector<std::string>& where, bool replace);
  void Keep(const StoredEntry& entry, const std::vector<std::string>& path, const char* why);
  void RestoreDirectoryFacts();
  // True after an interrupt or once the disk is full. Extract asks before each entry; the two are
  // told apart afterwards, as only an interrupt has an exit code of its own here.
  bool Stopped() const { return stopped_ || Interrupted(); }
  // A refused or skipped entry: nothing of it is written.
  void Refuse(const StoredEntry& entry, const std::string& why);
  void Skip(const StoredEntry& entry, const std::string& why);
  void Failed(const StoredEntry& entry, const Status& why, UnzipExitCode code);
  std::string DosPathOf(const std::vector<std::string>& path) const;

  const UnzipOptions& options_;
  const Archive& archive_;
  Report& report_;
  // Set by Extract and null until then; ExtractEntry and RestoreDirectoryFacts need it, Test does
  // not.
  const DirectoryHandle* target_ = nullptr;
  std::string targetDos_;
  UnzipOutcome outcome_;
  // Holds joined paths rather than stored names, so "a//b" and "a/b" count as one name, and so do
  // the directory "a/" and a file "a".
  std::set<std::string> restoredNames_;
  std::vector<DirectoryFacts> directories_;
  // DOS paths of the files left as they were, for the closing line and for the list the caller may
  // write.
  std::vector<std::string> kept_;
  bool stopped_ = false;
};

// No patterns means every entry; otherwise one match is enough.
bool Matches(const UnzipOptions& options, const std::string& name) {
  if (options.filePatterns.empty()) return true;
  return std::any_of(options.filePatterns.begin(), options.filePatterns.end(),
                     [&](const std::string& pattern) { return EntryMatches(pattern, name); });
}

// Right-aligns the verb in 12 columns and adds a space: "Inflating:" has 10 characters and gets 2
// spaces before it. The comparison keeps the unsigned subtraction from wrapping for a longer verb.
std::string Padded(const char* verb) {
  std::string text(verb);
  return std::string(text.size() < 12 ? 12 - text.size() : 0, ' ') + text + " ";
}

UnzipExitCode Unzip::Extract(const DirectoryHandle& target, const std::string& targetDos,
                             const std::vector<StoredEntry>& entries) {
  target_ = &target;
  targetDos_ = targetDos;
  for (const StoredEntry& entry : entries) {
    if (Stopped()) break;
    if (Matches(options_, entry.name)) ExtractEntry(entry);
  }
  // Runs after an early stop too, so the directories already handled still get their permissions
  // and times.
  RestoreDirectoryFacts();
  // An interrupt takes precedence over whatever the entries recorded, and leaves out the line
  // about kept files.
  if (Interrupted()) return kUnzipInterrupted;
  if (!kept_.empty()) {
    report_.Line(std::to_string(kept_.size()) + (kept_.size() == 1 ? " file" : " files") +
                 " kept as " + (kept_.size() == 1 ? "it was" : "they were") +
                 (options_.newerOnly ? " (not older than the archive's)"
                                     : " (-o overwrites existing files)"));
  }
  return outcome_.Code();
}

// Decides what becomes of one entry, in this order: the name, a repeated name, the kind, whether
// the data can be read, the directory it goes into, and what is already on disk. Only an entry
// that passes them all reaches ExtractFile or ExtractLink.
void Unzip::ExtractEntry(const StoredEntry& entry) {
  auto path = SafeEntryPath(entry.name);
  if (!path) return Refuse(entry, path.error());
  // A second entry of one name would replace the first, or reach through it when the
  // first is a link: which of them the archive means is unknown.
  if (!restoredNames_.insert(path->Joined()).second)
    return Refuse(entry, "the name is taken twice in the archive");
  // A trailing '/' makes the entry a directory whatever kind the archive states.
  EntryKind kind = path->directoryEntry ? EntryKind::Directory : entry.kind;
  if (kind == EntryKind::Directory) {
    if (!options_.restorePaths) return;
    OpenedDirectory made = OpenDirectoryBelow(*target_, path->components, true);
    if (!made.directory) {
      // A refusal counts as a skipped entry, other trouble with the directory as a failure to
      // write.
      return made.refused ? Refuse(entry, made.problem)
                          : Failed(entry, Status::Fail(made.problem), kUnzipCannotWrite);
    }
    std::optional<std::uint32_t> permissions;
    if (entry.unixMode) permissions = *entry.unixMode & kRestoredPermissions;
    directories_.push_back({path->components, permissions, entry.mtime});
    return;
  }
  if (kind == EntryKind::Other) return Skip(entry, "it is no file, directory or link");
  // This and the method are checked before a directory is opened for the entry, so an entry that
  // cannot be read touches nothing below the target.
  if (entry.encrypted) return Skip(entry, "it is encrypted");
  if (!Archive::MethodSupported(entry.method))
    return Skip(entry,
                "its compression method " + std::to_string(entry.method) + " is not supported");

  const std::string& leaf = path->components.back();
  std::vector<std::string> where;
  // With paths, "a/b/c.txt" gives "a" and "b" here and the leaf "c.txt"; without them the list
  // stays empty and the leaf goes straight into the target.
  if (options_.restorePaths) where.assign(path->components.begin(), path->components.end() - 1);
  OpenedDirectory directory = OpenDirectoryBelow(*target_, where, true);
  if (!directory.directory) {
    return directory.refused ? Refuse(entry, directory.problem)
                             : Failed(entry, Status::Fail(directory.problem), kUnzipCannotWrite);
  }
  where.push_back(leaf);
  // Applies as it is when nothing of that name is on disk now; it then decides what happens if a
  // file appears before the new one is placed.
  bool replace = options_.overwrite;
  if (auto onDisk = ExamineBelow(*directory.directory, leaf)) {
    if (options_.newerOnly) {
      // Both times are turned into DOS time stamps first, so times that give the same stamp count
      // as not newer. In this mode the comparison alone decides about an existing file, whether or
      // not overwriting was asked for.
      if (DosTimestamp(entry.mtime) <= DosTimestamp(onDisk->mtime))
        return Keep(entry, where, "not newer than the file on disk");
      replace = true;
    } else if (!replace) {
      return Keep(entry, where, "exists; -o overwrites");
    }
    // Reached only when the entry is to replace what is there; a directory does not give way even
    // then.
    if (onDisk->directory)
      return Failed(entry, Status::Fail("a directory of that name is in the way"),
                    kUnzipCannotWrite);
  }
  if (kind == EntryKind::SymbolicLink)
    return ExtractLink(entry, *directory.directory, where, replace);
  ExtractFile(entry, *directory.directory, where, replace);
}

// Writes the data to a new file in the directory and gives it its name by Commit only after all of
// it was read without error, so damaged data does not take the place of a file already there.
void Unzip::ExtractFile(const StoredEntry& entry, const DirectoryHandle& directory,
                        const std::vector<std::string>& where, bool replace) {
  const std::string& leaf = where.back();
  report_.Line(Padded(entry.method == ZIP_CM_DEFLATE ? "Inflating:" : "Extracting:") + entry.name);
  auto file = NewFile::Create(directory);
  if (!file) return Failed(entry, file.status(), kUnzipCannotWrite);
  // ReadData returns one status for damaged data and for a failed write alike. This flag, set by
  // the callback, tells which it was and so picks the exit code.
  bool writeFailed = false;
  Status read = archive_.ReadData(entry, [&](const char* bytes, std::size_t length) {
    Status written = file->Write(bytes, length);
    writeFailed = !written;
    return written;
  });
  if (!read) {
    // Not reported as a damaged entry: Extract sees the interrupt itself and returns its own code.
    if (Interrupted()) return;
    if (file->NoSpace()) stopped_ = true;  // every further write would fail as well
    return Failed(entry, read, writeFailed ? kUnzipCannotWrite : kUnzipEntryDamaged);
  }
  // A stored mode of 0104755 becomes 0755; an entry without a mode gets the default for new files.
  std::uint32_t permissions =
      entry.unixMode ? *entry.unixMode & kRestoredPermissions : DefaultFilePermissions();
  auto placed = file->Commit(leaf, permissions, entry.mtime, replace);
  if (!placed) {
    // Placing the file can run out of space as well as writing it, so the run stops here too.
    if (file->NoSpace()) stopped_ = true;
    return Failed(entry, placed.status(), kUnzipCannotWrite);
  }
  // A file of that name appeared while this one was written: it is kept.
  if (*placed == Placed::KeptExisting) Keep(entry, where, "exists; -o overwrites");
}

// A link's target is stored as the entry's data. It is gathered in memory and checked before the
// link is made, so a failed read leaves an existing file of that name alone.
void Unzip::ExtractLink(const StoredEntry& entry, const DirectoryHandle& directory,
                        const std::vector<std::string>& where, bool replace) {
  const std::string& leaf = where.back();
  // Checked before reading: an empty target names nothing, and the upper bound rejects an entry by
  // its stated size before its data is gathered.
  if (entry.size == 0 || entry.size > kLongestLinkTarget)
    return Failed(entry, Status::Fail("no link target of a usable length"), kUnzipEntryDamaged);
  std::string target;
  Status read = archive_.ReadData(entry, [&](const char* bytes, std::size_t length) {
    target.append(bytes, length);
    return Status::Ok();
  });
  if (!read) return Interrupted() ? void() : Failed(entry, read, kUnzipEntryDamaged);
  // The system takes a link target as a string that ends at its first NUL, so the link would point
  // somewhere other than the data says.
  if (target.find('\0') != std::string::npos)
    return Failed(entry, Status::Fail("the link target holds a NUL byte"), kUnzipEntryDamaged);
  report_.Line(Padded("Linking:") + entry.name + " -> " + target);
  auto placed = PlaceSymbolicLink(directory, leaf, target, entry.mtime, replace);
  if (!placed) return Failed(entry, placed.status(), kUnzipCannotWrite);
  if (*placed == Placed::KeptExisting) Keep(entry, where, "exists; -o overwrites");
}

// Keeping a file is no failure: the outcome is left alone, and the path is noted for the closing
// line and the list.
void Unzip::Keep(const StoredEntry& entry, const std::vector<std::string>& path, const char* why) {
  report_.Line(Padded("Skipping:") + entry.name + "  (" + why + ")");
  kept_.push_back(DosPathOf(path));
}

std::string Unzip::DosPathOf(const std::vector<std::string>& path) const {
  std::string dos = targetDos_;
  for (const std::string& component : path) dos = platform::JoinDos(dos, component);
  return dos;
}

// Directory entries get their permission bits and times last: restoring the files inside
// would change the times, and a directory without write permission would take no files.
// The deepest come first, so that a parent's time is set after its children's.
void Unzip::RestoreDirectoryFacts() {
  // Sorted by number of components: "a/b/c" (3) comes before "a/b" (2) and "a" (1). Directories of
  // equal depth keep the archive's order.
  std::stable_sort(directories_.begin(), directories_.end(),
                   [](const DirectoryFacts& a, const DirectoryFacts& b) {
                     return a.components.size() > b.components.size();
                   });
  for (const DirectoryFacts& facts : directories_) {
    Status set = SetDirectoryFacts(*target_, facts.components, facts.permissions, facts.mtime);
    // Reported, but the exit code stays as it is, and the remaining directories still get their
    // turn.
    if (!set)
      report_.Problem("Can't set the time of " + DosPathOf(facts.components) + ": " + set.error());
  }
}

// For a name or path that must not be followed. The exit code is the same as for Skip; only the
// wording tells the user which it was.
void Unzip::Refuse(const StoredEntry& entry, const std::string& why) {
  report_.Problem("Refused " + entry.name + ": " + why);
  outcome_.Fail(kUnzipEntrySkipped);
}

void Unzip::Skip(const StoredEntry& entry, const std::string& why) {
  report_.Problem("Skipped " + entry.name + ": " + why);
  outcome_.Fail(kUnzipEntrySkipped);
}

// For an entry that was to be restored but could not be. The caller passes the code, as damaged
// data and a failed write differ in it.
void Unzip::Failed(const StoredEntry& entry, const Status& why, UnzipExitCode code) {
  report_.Problem("Can't restore " + entry.name + ": " + why.error());
  outcome_.Fail(code);
}

// Reads the data of each matching entry and writes nothing. Directories are passed over silently;
// encrypted entries and unsupported methods are reported as skipped and affect the exit code, but
// are not counted as tested.
UnzipExitCode Unzip::Test(const std::vector<StoredEntry>& entries) {
  int tested = 0, failed = 0;
  for (const StoredEntry& entry : entries) {
    if (Interrupted()) return kUnzipInterrupted;
    if (!Matches(options_, entry.name)) continue;
    if (entry.kind == EntryKind::Directory || entry.name.back() == '/') continue;
    if (entry.encrypted) {
      Skip(entry, "it is encrypted");
      continue;
    }
    if (!Archive::MethodSupported(entry.method)) {
      Skip(entry, "its compression method " + std::to_string(entry.method) + " is not supported");
      continue;
    }
    ++tested;
    // The bytes are dropped as they come; the status of the read is the whole result of the test.
    Status read = archive_.ReadData(entry, [](const char*, std::size_t) { return Status::Ok(); });
    // Asked before the status is looked at, so a read broken off by an interrupt is not reported
    // as a damaged entry.
    if (Interrupted()) return kUnzipInterrupted;
    if (read) {
      report_.Line(Padded("Testing:") + entry.name + "  OK");
    } else {
      ++failed;
      report_.Line(Padded("Testing:") + entry.name + "  FAILED");
      report_.Problem(entry.name + ": " + read.error());
      outcome_.Fail(kUnzipEntryDamaged);
    }
  }
  // The total leaves out skipped entries: with 10 matching entries, 1 of them encrypted and 2
  // damaged, it says "2 of 9 entries failed the test".
  report_.Line(failed == 0 ? "No errors detected in " + std::to_string(tested) + " entries"
                           : std::to_string(failed) + " of " + std::to_string(tested) +
                                 " entries failed the test");
  return outcome_.Code();
}

}  // namespace

// Checks things in the order in which they can fail: the archive file, its directory, the
// patterns, and for an extraction the target. Each of these ends the run with its own message
// before an entry is touched.
UnzipExitCode RunExtract(const UnzipOptions& options, platform::DosDrives& drives, Report& report) {
  std::string zipDos = drives.Absolute(options.zipFile);
  auto zipHost = drives.ToHost(zipDos);
  // A path that has no host equivalent ends up with no facts, and so gets the same message as a
  // missing file.
  auto zipFacts = zipHost ? ExamineFile(*zipHost) : std::nullopt;
  if (!zipFacts || !zipFacts->regular) {
    report.Problem("Can't find ZIP file " + zipDos);
    return kUnzipNotFound;
  }
  auto archive = Archive::OpenForReading(*zipHost);
  if (!archive) {
    report.Problem("Can't read ZIP file " + zipDos + ": " + archive.error());
    return kUnzipArchiveError;
  }
  std::vector<std::string> unreadable;
  std::vector<StoredEntry> entries = archive->Entries(&unreadable);
  // An entry whose directory record cannot be read cannot be restored either: the run
  // goes on with the others, and says so.
  for (const std::string& problem : unreadable) report.Problem(problem);
  // Asked only when patterns were given: an archive without entries is not an error by itself.
  if (!options.filePatterns.empty() &&
      std::none_of(entries.begin(), entries.end(),
                   [&](const StoredEntry& e) { return Matches(options, e.name); })) {
    // Names the first pattern, with " ..." standing for the others.
    report.Problem("No file matches " + options.filePatterns.front() +
                   (options.filePatterns.size() > 1 ? " ..." : "") + " in " + zipDos);
    return kUnzipNoneMatched;
  }
  report.Line("Searching ZIP: " + zipDos);
  Unzip unzip(options, *archive, report);
  // Recorded before the entries are handled, so the run does not end with a clean code even if all
  // the readable ones succeed.
  if (!unreadable.empty()) unzip.Fail(kUnzipArchiveError);
  // Returns before the target is looked up, so a test does not depend on a usable target
  // directory.
  if (options.action == UnzipAction::Test) return unzip.Test(entries);

  // Without a target directory the entries go into the current DOS directory.
  std::string targetDos = drives.Absolute(
      options.targetDirectory.empty() ? drives.CurrentDirectory() : options.targetDirectory);
  auto targetHost = drives.ToHost(targetDos);
  if (!targetHost) {
    report.Problem("Can't use the target directory " + targetDos + ": " + targetHost.error());
    return kUnzipCannotWrite;
  }
  auto target = DirectoryHandle::OpenTarget(*targetHost);
  if (!target) {
    report.Problem("Can't use the target directory " + targetDos + ": " + target.error());
    return kUnzipCannotWrite;
  }
  UnzipExitCode code = unzip.Extract(*target, targetDos, entries);
  if (code == kUnzipInterrupted)
    report.Problem("Interrupted: the file being restored was taken away, the rest stay");
  // Written whatever the result was, after an interrupt too, and also when no file was kept, so a
  // list that was asked for always reflects this run.
  if (!options.keptList.empty()) {
    platform::DosFiles files(drives);
    if (Status listed = files.WriteLines(options.keptList, unzip.Kept()); !listed) {
      report.Problem("Can't write the list of kept files: " + listed.error());
      // A failure to write the list shows in the exit code only if nothing else went wrong; an
      // earlier code says more.
      if (code == kUnzipOk) code = kUnzipCannotWrite;
    }
  }
  return code;
}

}  // namespace bakrun::pkzip
