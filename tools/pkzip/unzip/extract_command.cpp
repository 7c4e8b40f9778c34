#include "pkzip/unzip/extract_command.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>

#include "pkzip/archive/archive.h"
#include "pkzip/archive/entry_data.h"
#include "pkzip/archive/entry_names.h"
#include "pkzip/base/dos_time.h"
#include "pkzip/base/host_files.h"
#include "pkzip/unzip/entry_path.h"
#include "pkzip/unzip/ordered_jobs.h"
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

struct DirectoryFacts {
  std::vector<std::string> components;
  std::optional<std::uint32_t> permissions;
  std::time_t mtime = 0;
};

// One entry of a run, in the archive's order: what is done with it on a worker, and what
// became of it, told when its turn comes. The checks of its name and path come first, on
// the run's own thread, before anything of it is written.
struct EntryJob {
  enum class Work : std::uint8_t { None, File, Link, Test };
  enum class Outcome : std::uint8_t {
    Nothing,      // a directory, or left out: nothing to tell
    Done,         // restored, or tested and found good
    Kept,         // an existing file kept
    Refused,      // the name or path is refused
    Skipped,      // not restored: encrypted, another kind, a method not supported
    Failed,       // could not be restored, or failed the test
    Interrupted,  // taken away on an interrupt
  };
  const StoredEntry* entry = nullptr;
  std::size_t ordinal = 0;  // in the archive
  Work work = Work::None;
  std::shared_ptr<const DirectoryHandle> directory;  // where a file or link goes
  std::vector<std::string> where;                    // its path below the target, the leaf last
  std::string key;  // PendingKey of `where`, while it is on its way
  Outcome outcome = Outcome::Nothing;
  std::string line;     // told first: "Inflating: name", "Linking: name -> target"
  std::string problem;  // why, for Refused, Skipped and Failed
  const char* keptWhy = nullptr;
  UnzipExitCode code = kUnzipOk;
  bool noSpace = false;  // a write failed on a full disk
};

// A path as the jobs on their way are told apart: joined, its ASCII letters in lower case,
// so that names a file system may take for one (a FAT target) wait for each other too.
std::string PendingKey(std::span<const std::string> path);

class Unzip {
 public:
  Unzip(const UnzipOptions& options, const Archive& archive, Report& report)
      : options_(options), archive_(archive), report_(report) {}

  UnzipExitCode Extract(const DirectoryHandle& target, const std::string& targetDos,
                        const std::vector<StoredEntry>& entries);
  UnzipExitCode Test(const std::vector<StoredEntry>& entries);
  const std::vector<std::string>& Kept() const { return kept_; }
  void Fail(UnzipExitCode code) { outcome_.Fail(code); }

 private:
  using Jobs = OrderedJobs<EntryJob>;
  // The entries go to the workers as they are checked; at most this many are on their way.
  static constexpr std::size_t kBacklog = 4096;
  // Directory handles that jobs on their way may hold open, beyond which the run waits.
  static constexpr int kMostOpenDirectories = 256;
  void StartJobs();

  // The run's thread: the checks of an entry, and the job that does the rest.
  EntryJob CheckEntry(const StoredEntry& entry);
  // A worker: the work of a job.
  void Run(EntryJob& job, EntryScratch& scratch);
  void RunFile(EntryJob& job, EntryScratch& scratch);
  void RunLink(EntryJob& job, EntryScratch& scratch);
  void RunTest(EntryJob& job, EntryScratch& scratch);
  // What is on disk under a job's name, against -o and -n: false when the job ends there.
  bool MayReplace(EntryJob& job, bool& replace);
  void NoteDiskFull(EntryJob& job);
  // Reads the entry's data on a worker (libzip's reading, one at a time, when it must).
  Status ReadEntry(const StoredEntry& entry, EntryScratch& scratch, const DataSink& sink);
  // The run's thread, in the archive's order: tells what became of the job.
  void Retire(EntryJob& job);
  void RetireTest(EntryJob& job);

  void Keep(const StoredEntry& entry, const std::vector<std::string>& path, const char* why);
  void RestoreDirectoryFacts();
  bool Stopped() const { return stopped_ || Interrupted(); }
  // A refused or skipped entry: nothing of it is written.
  void Refuse(const StoredEntry& entry, const std::string& why);
  void Skip(const StoredEntry& entry, const std::string& why);
  void Failed(const StoredEntry& entry, const Status& why, UnzipExitCode code);
  std::string DosPathOf(const std::vector<std::string>& path) const;
  // Whether a file or link on its way has the name of a directory of the path: it must
  // be in place before the path is walked, as one thread would have it.
  bool PassesPending(const std::vector<std::string>& directories) const;

  const UnzipOptions& options_;
  const Archive& archive_;
  Report& report_;
  const DirectoryHandle* target_ = nullptr;
  std::unique_ptr<RestoreDirectories> directories_;
  std::string targetDos_;
  UnzipOutcome outcome_;
  std::unordered_set<std::string> restoredNames_;
  // The PendingKey of every file and link on its way.
  std::unordered_set<std::string> pending_;
  std::vector<DirectoryFacts> directoryFacts_;
  std::vector<std::string> kept_;
  bool stopped_ = false;
  std::unique_ptr<Jobs> jobs_;
  std::vector<std::unique_ptr<EntryScratch>> scratches_;  // by worker
  // The first entry whose write found the disk full: the entries after it are left, as
  // they are when one thread stops there.
  std::atomic<std::size_t> diskFullAt_{static_cast<std::size_t>(-1)};
  std::mutex libzip_;  // libzip reads on one thread at a time
  int tested_ = 0, testFailed_ = 0;
};

bool Matches(const UnzipOptions& options, const std::string& name) {
  if (options.filePatterns.empty()) return true;
  return std::any_of(options.filePatterns.begin(), options.filePatterns.end(),
                     [&](const std::string& pattern) { return EntryMatches(pattern, name); });
}

std::string Padded(const char* verb) {
  std::string text(verb);
  return std::string(text.size() < 12 ? 12 - text.size() : 0, ' ') + text + " ";
}

void Unzip::StartJobs() {
  // Read once on this thread: it changes the umask for a moment.
  (void)DefaultFilePermissions();
  const unsigned workers = UsableProcessors();
  for (unsigned i = 0; i < workers; ++i) scratches_.push_back(std::make_unique<EntryScratch>());
  jobs_ = std::make_unique<Jobs>(
      workers, kBacklog, [this](EntryJob& job, unsigned worker) { Run(job, *scratches_[worker]); },
      [this](EntryJob& job) {
        if (options_.action == UnzipAction::Test)
          RetireTest(job);
        else
          Retire(job);
      });
}

UnzipExitCode Unzip::Extract(const DirectoryHandle& target, const std::string& targetDos,
                             const std::vector<StoredEntry>& entries) {
  target_ = &target;
  targetDos_ = targetDos;
  directories_ = std::make_unique<RestoreDirectories>(target);
  restoredNames_.reserve(entries.size());
  StartJobs();
  for (const StoredEntry& entry : entries) {
    // What became of the entries done so far may stop the run (a full disk).
    const auto ordinal = static_cast<std::size_t>(&entry - entries.data());
    if (ordinal % 32 == 31) jobs_->RetireDone();
    if (Stopped()) break;
    if (!Matches(options_, entry.name)) continue;
    EntryJob job = CheckEntry(entry);
    job.ordinal = ordinal;
    if (job.outcome == EntryJob::Outcome::Nothing && job.work == EntryJob::Work::None) continue;
    if (job.work != EntryJob::Work::None) {
      pending_.insert(job.key);
      // Handles held by the jobs on their way, beyond the ones kept open for the next.
      if (DirectoryHandle::OpenCount() > kMostOpenDirectories) jobs_->Finish();
    }
    const bool needsWork = job.work != EntryJob::Work::None;
    const void* group = job.directory.get();
    jobs_->Add(std::move(job), needsWork, group);
  }
  jobs_->Finish();
  jobs_.reset();
  RestoreDirectoryFacts();
  if (Interrupted()) return kUnzipInterrupted;
  if (!kept_.empty()) {
    report_.Line(std::to_string(kept_.size()) + (kept_.size() == 1 ? " file" : " files") +
                 " kept as " + (kept_.size() == 1 ? "it was" : "they were") +
                 (options_.newerOnly ? " (not older than the archive's)"
                                     : " (-o overwrites existing files)"));
  }
  return outcome_.Code();
}

std::string PendingKey(std::span<const std::string> path) {
  std::string key;
  for (const std::string& component : path) {
    if (!key.empty()) key += '/';
    for (char c : component) key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

bool Unzip::PassesPending(const std::vector<std::string>& directories) const {
  if (pending_.empty()) return false;
  for (std::size_t depth = 1; depth <= directories.size(); ++depth) {
    if (pending_.contains(PendingKey(std::span(directories).first(depth)))) return true;
  }
  return false;
}

EntryJob Unzip::CheckEntry(const StoredEntry& entry) {
  EntryJob job;
  job.entry = &entry;
  auto decided = [&](EntryJob::Outcome outcome, std::string why, UnzipExitCode code = kUnzipOk) {
    job.outcome = outcome;
    job.problem = std::move(why);
    job.code = code;
    return std::move(job);
  };
  auto path = SafeEntryPath(entry.name);
  if (!path) return decided(EntryJob::Outcome::Refused, path.error());
  // A second entry of one name would replace the first, or reach through it when the
  // first is a link: which of them the archive means is unknown.
  std::string joined = path->Joined();
  if (!restoredNames_.insert(joined).second)
    return decided(EntryJob::Outcome::Refused, "the name is taken twice in the archive");
  EntryKind kind = path->directoryEntry ? EntryKind::Directory : entry.kind;
  if (kind == EntryKind::Directory) {
    if (!options_.restorePaths) return job;
    if (PassesPending(path->components)) jobs_->Finish();
    RestoreDirectories::Opened made = directories_->Open(path->components);
    if (!made.directory) {
      return made.refused ? decided(EntryJob::Outcome::Refused, made.problem)
                          : decided(EntryJob::Outcome::Failed, made.problem, kUnzipCannotWrite);
    }
    std::optional<std::uint32_t> permissions;
    if (entry.unixMode) permissions = *entry.unixMode & kRestoredPermissions;
    directoryFacts_.push_back({path->components, permissions, entry.mtime});
    return job;
  }
  if (kind == EntryKind::Other)
    return decided(EntryJob::Outcome::Skipped, "it is no file, directory or link");
  if (entry.encrypted) return decided(EntryJob::Outcome::Skipped, "it is encrypted");
  if (!Archive::MethodSupported(entry.method))
    return decided(EntryJob::Outcome::Skipped,
                   "its compression method " + std::to_string(entry.method) + " is not supported");

  std::vector<std::string> where;
  if (options_.restorePaths) where.assign(path->components.begin(), path->components.end() - 1);
  if (!directories_->IsOpen(where) && PassesPending(where)) jobs_->Finish();
  RestoreDirectories::Opened directory = directories_->Open(where);
  if (!directory.directory) {
    return directory.refused
               ? decided(EntryJob::Outcome::Refused, directory.problem)
               : decided(EntryJob::Outcome::Failed, directory.problem, kUnzipCannotWrite);
  }
  where.push_back(path->components.back());
  job.work = kind == EntryKind::SymbolicLink ? EntryJob::Work::Link : EntryJob::Work::File;
  job.directory = std::move(directory.directory);
  job.where = std::move(where);
  job.key = PendingKey(job.where);
  // Two entries that name one file (without -d, or in letters that the file system may
  // take for the same): the first is in place before the second looks, as one thread has it.
  if (pending_.contains(job.key)) jobs_->Finish();
  return job;
}

void Unzip::Run(EntryJob& job, EntryScratch& scratch) {
  if (Interrupted()) {
    job.outcome = EntryJob::Outcome::Interrupted;
    return;
  }
  if (job.ordinal > diskFullAt_.load()) return;  // nothing to tell, as of an entry never reached
  switch (job.work) {
    case EntryJob::Work::File:
      return RunFile(job, scratch);
    case EntryJob::Work::Link:
      return RunLink(job, scratch);
    case EntryJob::Work::Test:
      return RunTest(job, scratch);
    case EntryJob::Work::None:
      return;
  }
}

Status Unzip::ReadEntry(const StoredEntry& entry, EntryScratch& scratch, const DataSink& sink) {
  if (const EntryDataReader* reader = archive_.DataReader(); reader && reader->CanRead(entry)) {
    if (std::optional<Status> read = reader->Read(entry, scratch, sink)) return *read;
  }
  std::lock_guard lock(libzip_);
  return archive_.ReadData(entry, sink);
}

void Unzip::NoteDiskFull(EntryJob& job) {
  job.noSpace = true;
  std::size_t first = diskFullAt_.load();
  while (job.ordinal < first && !diskFullAt_.compare_exchange_weak(first, job.ordinal)) {
  }
}

bool Unzip::MayReplace(EntryJob& job, bool& replace) {
  const StoredEntry& entry = *job.entry;
  replace = options_.overwrite;
  auto onDisk = ExamineBelow(*job.directory, job.where.back());
  if (!onDisk) return true;
  auto end = [&](EntryJob::Outcome outcome, const char* keptWhy, std::string problem = {}) {
    job.outcome = outcome;
    job.keptWhy = keptWhy;
    job.problem = std::move(problem);
    job.code = kUnzipCannotWrite;
    return false;
  };
  if (options_.newerOnly) {
    if (DosTimestamp(entry.mtime) <= DosTimestamp(onDisk->mtime))
      return end(EntryJob::Outcome::Kept, "not newer than the file on disk");
    replace = true;
  } else if (!replace) {
    return end(EntryJob::Outcome::Kept, "exists; -o overwrites");
  }
  if (onDisk->directory)
    return end(EntryJob::Outcome::Failed, nullptr, "a directory of that name is in the way");
  return true;
}

void Unzip::RunFile(EntryJob& job, EntryScratch& scratch) {
  const StoredEntry& entry = *job.entry;
  bool replace = false;
  if (!MayReplace(job, replace)) return;
  job.line = Padded(entry.method == ZIP_CM_DEFLATE ? "Inflating:" : "Extracting:") + entry.name;
  auto fail = [&](const Status& why, UnzipExitCode code) {
    job.outcome = EntryJob::Outcome::Failed;
    job.problem = why.error();
    job.code = code;
  };
  auto file = NewFile::Create(*job.directory);
  if (!file) return fail(file.status(), kUnzipCannotWrite);
  bool writeFailed = false;
  Status read = ReadEntry(entry, scratch, [&](const char* bytes, std::size_t length) {
    Status written = file->Write(bytes, length);
    writeFailed = !written;
    return written;
  });
  if (!read) {
    if (Interrupted()) {
      job.outcome = EntryJob::Outcome::Interrupted;
      return;
    }
    if (file->NoSpace()) NoteDiskFull(job);  // every further write would fail as well
    return fail(read, writeFailed ? kUnzipCannotWrite : kUnzipEntryDamaged);
  }
  std::uint32_t permissions =
      entry.unixMode ? *entry.unixMode & kRestoredPermissions : DefaultFilePermissions();
  auto placed = file->Commit(job.where.back(), permissions, entry.mtime, replace);
  if (!placed) {
    if (file->NoSpace()) NoteDiskFull(job);
    return fail(placed.status(), kUnzipCannotWrite);
  }
  // A file of that name appeared while this one was written: it is kept.
  if (*placed == Placed::KeptExisting) {
    job.outcome = EntryJob::Outcome::Kept;
    job.keptWhy = "exists; -o overwrites";
    return;
  }
  job.outcome = EntryJob::Outcome::Done;
}

void Unzip::RunLink(EntryJob& job, EntryScratch& scratch) {
  const StoredEntry& entry = *job.entry;
  bool replace = false;
  if (!MayReplace(job, replace)) return;
  auto fail = [&](const std::string& why, UnzipExitCode code) {
    job.outcome = EntryJob::Outcome::Failed;
    job.problem = why;
    job.code = code;
  };
  if (entry.size == 0 || entry.size > kLongestLinkTarget)
    return fail("no link target of a usable length", kUnzipEntryDamaged);
  std::string target;
  Status read = ReadEntry(entry, scratch, [&](const char* bytes, std::size_t length) {
    target.append(bytes, length);
    return Status::Ok();
  });
  if (!read) {
    if (Interrupted()) {
      job.outcome = EntryJob::Outcome::Interrupted;
      return;
    }
    return fail(read.error(), kUnzipEntryDamaged);
  }
  if (target.find('\0') != std::string::npos)
    return fail("the link target holds a NUL byte", kUnzipEntryDamaged);
  job.line = Padded("Linking:") + entry.name + " -> " + target;
  auto placed = PlaceSymbolicLink(*job.directory, job.where.back(), target, entry.mtime, replace);
  if (!placed) return fail(placed.error(), kUnzipCannotWrite);
  if (*placed == Placed::KeptExisting) {
    job.outcome = EntryJob::Outcome::Kept;
    job.keptWhy = "exists; -o overwrites";
    return;
  }
  job.outcome = EntryJob::Outcome::Done;
}

void Unzip::Retire(EntryJob& job) {
  if (!job.key.empty()) pending_.erase(job.key);
  job.directory.reset();
  const StoredEntry& entry = *job.entry;
  if (!job.line.empty()) report_.Line(job.line);
  switch (job.outcome) {
    case EntryJob::Outcome::Nothing:
    case EntryJob::Outcome::Done:
    case EntryJob::Outcome::Interrupted:
      break;
    case EntryJob::Outcome::Kept:
      Keep(entry, job.where, job.keptWhy);
      break;
    case EntryJob::Outcome::Refused:
      Refuse(entry, job.problem);
      break;
    case EntryJob::Outcome::Skipped:
      Skip(entry, job.problem);
      break;
    case EntryJob::Outcome::Failed:
      Failed(entry, Status::Fail(job.problem), job.code);
      if (job.noSpace) stopped_ = true;
      break;
  }
}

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
  std::stable_sort(directoryFacts_.begin(), directoryFacts_.end(),
                   [](const DirectoryFacts& a, const DirectoryFacts& b) {
                     return a.components.size() > b.components.size();
                   });
  for (const DirectoryFacts& facts : directoryFacts_) {
    Status set = SetDirectoryFacts(*target_, facts.components, facts.permissions, facts.mtime);
    if (!set)
      report_.Problem("Can't set the time of " + DosPathOf(facts.components) + ": " + set.error());
  }
}

void Unzip::Refuse(const StoredEntry& entry, const std::string& why) {
  report_.Problem("Refused " + entry.name + ": " + why);
  outcome_.Fail(kUnzipEntrySkipped);
}

void Unzip::Skip(const StoredEntry& entry, const std::string& why) {
  report_.Problem("Skipped " + entry.name + ": " + why);
  outcome_.Fail(kUnzipEntrySkipped);
}

void Unzip::Failed(const StoredEntry& entry, const Status& why, UnzipExitCode code) {
  report_.Problem("Can't restore " + entry.name + ": " + why.error());
  outcome_.Fail(code);
}

void Unzip::RunTest(EntryJob& job, EntryScratch& scratch) {
  Status read =
      ReadEntry(*job.entry, scratch, [](const char*, std::size_t) { return Status::Ok(); });
  if (read) {
    job.outcome = EntryJob::Outcome::Done;
  } else if (Interrupted()) {
    job.outcome = EntryJob::Outcome::Interrupted;
  } else {
    job.outcome = EntryJob::Outcome::Failed;
    job.problem = read.error();
  }
}

void Unzip::RetireTest(EntryJob& job) {
  const StoredEntry& entry = *job.entry;
  switch (job.outcome) {
    case EntryJob::Outcome::Skipped:
      Skip(entry, job.problem);
      return;
    case EntryJob::Outcome::Done:
      ++tested_;
      report_.Line(Padded("Testing:") + entry.name + "  OK");
      return;
    case EntryJob::Outcome::Failed:
      ++tested_;
      ++testFailed_;
      report_.Line(Padded("Testing:") + entry.name + "  FAILED");
      report_.Problem(entry.name + ": " + job.problem);
      outcome_.Fail(kUnzipEntryDamaged);
      return;
    default:
      return;  // interrupted: the run ends without a word on it
  }
}

UnzipExitCode Unzip::Test(const std::vector<StoredEntry>& entries) {
  {
    StartJobs();
    for (const StoredEntry& entry : entries) {
      if (Interrupted()) break;
      if (!Matches(options_, entry.name)) continue;
      if (entry.kind == EntryKind::Directory || entry.name.back() == '/') continue;
      EntryJob job;
      job.entry = &entry;
      if (entry.encrypted) {
        job.outcome = EntryJob::Outcome::Skipped;
        job.problem = "it is encrypted";
      } else if (!Archive::MethodSupported(entry.method)) {
        job.outcome = EntryJob::Outcome::Skipped;
        job.problem =
            "its compression method " + std::to_string(entry.method) + " is not supported";
      } else {
        job.work = EntryJob::Work::Test;
      }
      const bool needsWork = job.work != EntryJob::Work::None;
      jobs_->Add(std::move(job), needsWork);
    }
    jobs_->Finish();
    jobs_.reset();
  }
  if (Interrupted()) return kUnzipInterrupted;
  report_.Line(testFailed_ == 0 ? "No errors detected in " + std::to_string(tested_) + " entries"
                                : std::to_string(testFailed_) + " of " + std::to_string(tested_) +
                                      " entries failed the test");
  return outcome_.Code();
}

}  // namespace

UnzipExitCode RunExtract(const UnzipOptions& options, platform::DosDrives& drives, Report& report) {
  std::string zipDos = drives.Absolute(options.zipFile);
  auto zipHost = drives.ToHost(zipDos);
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
  // The central directory is whole: every entry is read from it, and the damage is said.
  const std::string damagedEnd = archive->DamagedEnd();
  if (!damagedEnd.empty()) {
    report.Problem("Warning: the end of ZIP file " + zipDos + " is damaged: " + damagedEnd +
                   "; its entries are read from its central directory");
  }
  std::vector<std::string> unreadable;
  std::vector<StoredEntry> entries = archive->Entries(&unreadable);
  // An entry whose directory record cannot be read cannot be restored either: the run
  // goes on with the others, and says so.
  for (const std::string& problem : unreadable) report.Problem(problem);
  if (!options.filePatterns.empty() &&
      std::none_of(entries.begin(), entries.end(),
                   [&](const StoredEntry& e) { return Matches(options, e.name); })) {
    report.Problem("No file matches " + options.filePatterns.front() +
                   (options.filePatterns.size() > 1 ? " ..." : "") + " in " + zipDos);
    return kUnzipNoneMatched;
  }
  report.Line("Searching ZIP: " + zipDos);
  Unzip unzip(options, *archive, report);
  if (!unreadable.empty()) unzip.Fail(kUnzipArchiveError);
  if (options.action == UnzipAction::Test) {
    // A test looks at the archive as a whole: a damaged end is a fault it found.
    if (!damagedEnd.empty()) unzip.Fail(kUnzipEntrySkipped);
    return unzip.Test(entries);
  }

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
  if (!options.keptList.empty()) {
    platform::DosFiles files(drives);
    if (Status listed = files.WriteLines(options.keptList, unzip.Kept()); !listed) {
      report.Problem("Can't write the list of kept files: " + listed.error());
      if (code == kUnzipOk) code = kUnzipCannotWrite;
    }
  }
  return code;
}

}  // namespace bakrun::pkzip
