#include "pkzip/zip/add_command.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "pkzip/archive/archive.h"
#include "pkzip/archive/central_names.h"
#include "pkzip/archive/checked_mark.h"
#include "pkzip/archive/directory_record.h"
#include "pkzip/archive/entry_source.h"
#include "pkzip/archive/impossible_sizes.h"
#include "pkzip/archive/left_out_note.h"
#include "pkzip/archive/link_source.h"
#include "pkzip/base/dos_time.h"
#include "pkzip/base/host_files.h"
#include "pkzip/base/parallel_for.h"
#include "pkzip/compress/parallel_compressor.h"
#include "pkzip/scan/file_patterns.h"
#include "pkzip/scan/name_hash.h"
#include "pkzip/scan/scanned_files.h"
#include "pkzip/scan/unchanged_check.h"
#include "pkzip/zip/damaged_archive.h"
#include "platform/dos_text.h"

namespace bakrun::pkzip {
namespace {

// Entries at or above this size were written with ZIP64 fields; their replacement is
// added as a new entry so that libzip sizes its header afresh.
constexpr std::uint64_t kZip64Size = 0xFFFFFFFFull;

enum class Step : std::uint8_t { Add, Replace, CheckCrc, Skip };

// A file of the scan and what this run does with it: twelve bytes a file.
struct PlannedFile {
  std::uint32_t file = 0;  // the scan's index
  Step step = Step::Skip;
  std::uint32_t stored = kNotStored;  // index into the stored entries
  static constexpr std::uint32_t kNotStored = 0xFFFFFFFFu;
};

// The stored name of the summary at a position, as libzip reads it.
using StoredNameOf = std::function<const char*(std::size_t)>;

// The stored entries by name, as open addressing over their indices: a few bytes an entry
// where a map would keep a copy of every name. Every entry is in it, in index order, and
// names that differ only in letter case hash alike, so that a name is found exactly and,
// where it is not stored exactly, without regard to case.
// Only indices are kept: the names are asked of `nameOf`, which must give the names the
// table was built from.
class StoredNames {
 public:
  StoredNames(const StoredNameOf& nameOf, std::size_t count) {
    std::size_t size = 16;
    while (size < count * 2) size *= 2;
    slots_.assign(size, PlannedFile::kNotStored);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t slot = UpperCaseHash(nameOf(i)) & mask;
      while (slots_[slot] != PlannedFile::kNotStored) slot = (slot + 1) & mask;
      slots_[slot] = static_cast<std::uint32_t>(i);
    }
  }
  // The first stored entry of exactly that name, or kNotStored.
  std::uint32_t Find(std::string_view name, const StoredNameOf& nameOf) const {
    return FindFirst(name, [&](std::uint32_t entry) { return nameOf(entry) == name; });
  }
  // The first stored entry whose name equals `name` with letter case ignored and that
  // `available` accepts, or kNotStored.
  template <typename Available>
  std::uint32_t FindIgnoringCase(std::string_view name, const StoredNameOf& nameOf,
                                 const Available& available) const {
    return FindFirst(name, [&](std::uint32_t entry) {
      return available(entry) && platform::EqualsIgnoringCase(nameOf(entry), name);
    });
  }

 private:
  template <typename Wanted>
  std::uint32_t FindFirst(std::string_view name, const Wanted& wanted) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = UpperCaseHash(name) & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t entry = slots_[slot];
      if (entry == PlannedFile::kNotStored) return entry;
      if (wanted(entry)) return entry;
    }
  }
  std::vector<std::uint32_t> slots_;
};

// Files planned by one thread at a time: enough that waking a thread pays.
constexpr std::size_t kFilesPlannedTogether = 2048;

// `trustSettled`: the archive bears a checked mark of a run that covered what this scan
// covers, and the scan marked the files that have not changed since (checked_mark.h).
// `threads`: how many may plan at once; `nameOf` must then answer on any thread.
// `built`: the entries' table of names if it is at hand, made from `nameOf`.
std::vector<PlannedFile> Plan(const ScanResult& scan, const std::vector<EntrySummary>& entries,
                              const StoredNameOf& nameOf, Action action, bool trustSettled,
                              unsigned threads, const StoredNames* built) {
  std::optional<StoredNames> made;
  const StoredNames* byName = built;
  if (!byName && !entries.empty()) byName = &made.emplace(nameOf, entries.size());
  // What is done with a file whose entry is `planned.stored`; `respelt`: the entry's name
  // differs from the file's in letter case only.
  auto decide = [&](PlannedFile& planned, bool respelt) {
    const FoundFile& file = scan.files[planned.file];
    if (planned.stored == PlannedFile::kNotStored) {
      planned.step = action == Action::Freshen ? Step::Skip : Step::Add;
      return;
    }
    const EntrySummary& stored = entries[planned.stored];
    std::uint32_t fileTime = DosTimestamp(file.mtime);
    if (action == Action::Add) {
      // A file that became a link, or a link that became a file, is stored anew; so is an
      // entry that takes the file's own spelling.
      bool sameKind = (stored.kind == EntryKind::SymbolicLink) == file.symlink;
      bool sameLook = sameKind && file.size == stored.size && SameDosTime(stored, fileTime);
      if (!sameLook || respelt)
        planned.step = Step::Replace;
      else
        planned.step = trustSettled && file.settled ? Step::Skip : Step::CheckCrc;
    } else {
      planned.step = fileTime > StoredDosTime(stored) ? Step::Replace : Step::Skip;
    }
  };
  auto entryNameOf = [&](const FoundFile& file, std::string& name) {
    name = scan.DirectoryOf(file).entryPrefix;
    name += scan.Name(file);
  };
  const std::size_t count = scan.files.size();
  std::vector<PlannedFile> plan(count);
  // Files whose name is stored only in another letter case, decided after the others.
  std::vector<std::uint8_t> respelt(count, 0);
  const std::size_t pieces = (count + kFilesPlannedTogether - 1) / kFilesPlannedTogether;
  ForEachIndexInParallel(
      pieces, threads, [] { return std::string(); },
      [&](std::string& name, std::size_t piece) {
        const std::size_t end = std::min(count, (piece + 1) * kFilesPlannedTogether);
        for (std::size_t i = piece * kFilesPlannedTogether; i < end; ++i) {
          PlannedFile& planned = plan[i];
          planned = {static_cast<std::uint32_t>(i), Step::Skip, PlannedFile::kNotStored};
          if (byName) {
            entryNameOf(scan.files[i], name);
            planned.stored = byName->Find(name, nameOf);
            if (planned.stored == PlannedFile::kNotStored &&
                byName->FindIgnoringCase(name, nameOf, [](std::uint32_t) { return true; }) !=
                    PlannedFile::kNotStored) {
              respelt[i] = 1;
              continue;
            }
          }
          decide(planned, false);
        }
      });
  if (!byName || std::find(respelt.begin(), respelt.end(), 1) == respelt.end()) return plan;
  // A file whose name is not stored exactly takes an entry of its name in another letter
  // case (a file renamed from "README" to "readme"), one that no other file of the run
  // takes by its exact name nor took before it in the order of the scan. On one thread:
  // few files are renamed so.
  std::vector<bool> taken(entries.size(), false);
  for (const PlannedFile& planned : plan) {
    if (planned.stored != PlannedFile::kNotStored) taken[planned.stored] = true;
  }
  std::string name;
  for (PlannedFile& planned : plan) {
    if (!respelt[planned.file]) continue;
    entryNameOf(scan.files[planned.file], name);
    planned.stored =
        byName->FindIgnoringCase(name, nameOf, [&](std::uint32_t entry) { return !taken[entry]; });
    if (planned.stored != PlannedFile::kNotStored) taken[planned.stored] = true;
    decide(planned, planned.stored != PlannedFile::kNotStored);
  }
  return plan;
}

// Settles the CheckCrc steps: an equal CRC keeps the entry, another one replaces it.
void CheckUnchanged(std::vector<PlannedFile>& plan, const ScanResult& scan,
                    const std::vector<EntrySummary>& entries, Report& report, RunOutcome& outcome) {
  ScannedFiles toCheck(scan);
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (plan[i].step != Step::CheckCrc) continue;
    const std::uint32_t storedCrc = entries[plan[i].stored].crc;
    if (scan.files[plan[i].file].symlink) {  // a link's data is its target
      const std::string& target = scan.LinkTarget(plan[i].file);
      std::uint32_t crc = libdeflate_crc32(0, target.data(), target.size());
      plan[i].step = crc == storedCrc ? Step::Skip : Step::Replace;
      continue;
    }
    toCheck.Add(plan[i].file);
    positions.push_back(i);
  }
  FileCrcResults results = FileCrcs(toCheck, UsableProcessors());
  for (std::size_t k = 0; k < positions.size(); ++k) {
    PlannedFile& planned = plan[positions[k]];
    if (auto failed = results.failures.find(k); failed != results.failures.end()) {
      if (!Interrupted()) {
        report.Problem("Can't read " + scan.DosPath(scan.files[planned.file]) + ": " +
                       failed->second);
        outcome.Fail(kExitCannotOpenFile);
      }
      planned.step = Step::Skip;
    } else {
      planned.step = results.crcs[k] == entries[planned.stored].crc ? Step::Skip : Step::Replace;
    }
  }
}

// A file that cannot be read now is reported and left out, so that it cannot make the
// whole archive fail later. The checks run on every processor: on many small files they
// would otherwise hold up the start of the compression.
void DropUnreadable(std::vector<PlannedFile>& plan, const ScanResult& scan, Report& report,
                    RunOutcome& outcome) {
  ScannedFiles toCheck(scan);
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (plan[i].step != Step::Add && plan[i].step != Step::Replace) continue;
    if (scan.files[plan[i].file].symlink) continue;  // read already, by the scan
    toCheck.Add(plan[i].file);
    positions.push_back(i);
  }
  std::vector<std::string> errors(positions.size());
  ForEachIndexInParallel(
      positions.size(), UsableProcessors(), [] { return DirectoryCache(); },
      [&](DirectoryCache& cache, std::size_t k) {
        if (auto readable = toCheck.CheckReadable(k, cache); !readable)
          errors[k] = readable.error();
      });
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (errors[k].empty()) continue;
    PlannedFile& planned = plan[positions[k]];
    report.Problem("Can't open " + scan.DosPath(scan.files[planned.file]) + ": " + errors[k]);
    outcome.Fail(kExitCannotOpenFile);
    planned.step = Step::Skip;
  }
}

// What a run learns of an existing archive before it opens and locks it: its checked
// mark, which the run trusts only if the file it then reads under the lock bears the same,
// and, for a run that will have libzip read it, the number of entries its central
// directory says it holds.
struct ArchivePeek {
  std::optional<CheckedMark> mark;
  std::optional<std::uint64_t> entries;
};
ArchivePeek PeekAtArchive(const std::filesystem::path& archive, bool markMayCount) {
  int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  ArchivePeek peek{ReadCheckedMark(fd), std::nullopt};
  // A run after a checked one reads the whole central directory itself (ReadInShort).
  if (!markMayCount || !peek.mark) peek.entries = CentralEntryCount(fd);
  ::close(fd);
  return peek;
}

// The central directory read in short, and the table of its names that planning looks
// files up in, made with it beside the listing rather than after it.
struct ShortReading {
  explicit ShortReading(CentralDirectory read)
      : directory(std::move(read)),
        byName([this](std::size_t i) { return directory.Name(i); }, directory.entries.size()) {}
  CentralDirectory directory;
  StoredNames byName;
};

// An existing archive read in short under its lock, before libzip reads it, if ever.
struct ArchiveInShort {
  ArchiveAccess access;
  std::optional<FileStamp> stamp;       // of the file read
  std::optional<CheckedMark> mark;      // on it
  std::optional<ShortReading> reading;  // nullopt: a file for libzip to read
};

platform::Result<ArchiveInShort> ReadInShort(const std::filesystem::path& archive,
                                             const std::function<void()>& waiting) {
  auto access = ArchiveAccess::Take(archive, waiting);
  if (!access) return access.status();
  ArchiveInShort read{std::move(*access), std::nullopt, std::nullopt, std::nullopt};
  int fd = ::open(read.access.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return read;  // gone since the peek: libzip starts it anew
  read.stamp = StampOf(fd);
  read.mark = ReadCheckedMark(fd);
  std::optional<CentralDirectory> central;
  if (read.stamp) central = ReadCentralDirectory(fd);
  if (StampOf(fd) != read.stamp) central.reset();  // changed while it was read
  ::close(fd);
  if (central) read.reading.emplace(std::move(*central));
  return read;
}

// Whether an entry of the central directory read in short has sizes no entry can have: then
// libzip reads the archive, and the run leaves such entries out (damaged_archive.h).
bool AnyImpossibleSizes(const std::vector<EntrySummary>& entries, std::uint64_t archiveSize) {
  std::uint64_t total = 0;
  for (const EntrySummary& entry : entries) {
    if (ImpossibleSizes(entry.size, entry.compressedSize, archiveSize, total)) return true;
    total += entry.size;
  }
  return false;
}

// Whether the plan writes anything: an entry added or replaced.
bool WritesEntries(const std::vector<PlannedFile>& plan) {
  return std::any_of(plan.begin(), plan.end(), [](const PlannedFile& planned) {
    return planned.step == Step::Add || planned.step == Step::Replace;
  });
}

// Opening the archive while the tree is listed saves the time libzip takes to read its
// central directory (0.15 s for 100,000 entries), but holds libzip's records of it, some
// 400 bytes an entry, beside the listing of the whole tree: a million entries would take
// the run past 500 MB. Below this many, that costs under 100 MB.
constexpr std::uint64_t kEntriesToOpenBesideTheListing = 250'000;

bool ReplacesInPlace(const PlannedFile& planned, const std::vector<EntrySummary>& entries) {
  return planned.step == Step::Replace && entries[planned.stored].size < kZip64Size &&
         entries[planned.stored].compressedSize < kZip64Size;
}

// libzip writes entries in index order: replaced entries keep their index, added ones
// follow the existing ones. The compressor must see them in that same order.
std::vector<PlannedFile> WriteOrder(const std::vector<PlannedFile>& plan,
                                    const std::vector<EntrySummary>& entries) {
  std::vector<PlannedFile> replaced, added;
  for (const PlannedFile& planned : plan) {
    if (ReplacesInPlace(planned, entries))
      replaced.push_back(planned);
    else if (planned.step == Step::Add || planned.step == Step::Replace)
      added.push_back(planned);
  }
  std::sort(replaced.begin(), replaced.end(), [&](const PlannedFile& a, const PlannedFile& b) {
    return entries[a.stored].index < entries[b.stored].index;
  });
  if (replaced.empty()) return added;
  replaced.insert(replaced.end(), added.begin(), added.end());
  return replaced;
}

// One run of add, -u or -f, over the state its phases share: open and look (the
// archive's path, the scan, the archive read in short or by libzip and its entries), plan
// (each file against its entry, then libzip to write), add entries (the compressor started,
// each entry handed to libzip in the order it writes them), close and report. A phase that
// ends the run gives its exit status.
class AddRun {
 public:
  AddRun(const Options& options, const platform::DosDrives& drives, Report& report)
      : options_(options), drives_(drives), report_(report) {}

  ExitCode Run() {
    if (auto ended = OpenAndLook()) return *ended;
    if (auto ended = PlanEntries()) return *ended;
    if (auto ended = AddEntries()) return *ended;
    return CloseAndReport();
  }

 private:
  using Ended = std::optional<ExitCode>;

  Ended OpenAndLook() {
    if (auto ended = CheckArchivePath()) return ended;
    if (auto ended = ScanBesideTheArchive()) return ended;
    return TakeEntries();
  }
  Ended CheckArchivePath();
  Ended ScanBesideTheArchive();
  Ended TakeEntries();
  Ended PlanEntries();
  Ended AddEntries();
  ExitCode CloseAndReport();

  bool Exists() const { return archiveFacts_.has_value(); }
  bool Creates() const { return options_.action != Action::Freshen; }
  // After a checked run, most runs change nothing or little: the archive is read in short
  // beside the listing, and libzip reads it only when something is to be written.
  bool PlansInShort() const { return lastRun_.has_value(); }
  // Nothing but the wait for another run's lock prints while the listing runs.
  std::function<void()> Waiting() {
    return [this] { report_.Waiting(zipDos_); };
  }
  void OpenArchive() { opened_.emplace(Archive::Open(zipHost_, Creates(), Waiting())); }
  // From the short reading on, libzip reads the archive under the lock taken for it.
  bool OpenWithLibzip() {
    central_.reset();
    opened_.emplace(Archive::Open(std::move((*inShort_)->access), Creates()));
    return opened_->ok();
  }
  ExitCode CantOpen(const std::string& why) {
    report_.Problem("Can't open ZIP file " + zipDos_ + ": " + why);
    outcome_.Fail(kExitZipFileError);
    return outcome_.Code();
  }
  ExitCode Refused(const std::string& why) {
    report_.Problem("Can't add to ZIP file " + zipDos_ + ": " + why);
    return kExitZipFileError;
  }

  const Options& options_;
  const platform::DosDrives& drives_;
  Report& report_;
  RunOutcome outcome_;
  std::string zipDos_;
  std::filesystem::path zipHost_;
  std::optional<HostFileFacts> archiveFacts_;  // the archive's file as it was found
  // An add run that compares every file it covers leaves a checked mark with the time its
  // scan began, from which the next run tells the files that have not changed since.
  std::int64_t scanStartNs_ = 0;
  std::optional<CheckedMark> lastRun_;
  ScanResult scan_;

  // Declared before the archive so that they outlive it: discarding the archive frees
  // the sources, and libzip calls them back as it does.
  ScannedFiles toCompress_{scan_};
  std::unique_ptr<ParallelCompressor> compressor_;
  std::unique_ptr<EntrySources> sources_;
  std::vector<std::unique_ptr<LinkSource>> links_;
  SourceFailures failures_;

  std::optional<platform::Result<ArchiveInShort>> inShort_;
  std::optional<platform::Result<Archive>> opened_;
  std::optional<ShortReading> central_;
  std::optional<FileStamp> plannedFrom_;
  std::vector<EntrySummary> entries_;
  StoredNameOf nameOf_;
  bool trustSettled_ = false;
  std::vector<PlannedFile> plan_;
  // Reads or opens the archive while the tree is listed; last, so that it is joined before
  // what it fills goes.
  std::jthread opener_;
};

AddRun::Ended AddRun::CheckArchivePath() {
  zipDos_ = drives_.Absolute(options_.zipFile);
  auto zipHost = drives_.ToHost(zipDos_);
  if (!zipHost) {
    report_.Problem("Can't create ZIP file " + zipDos_ + ": " + zipHost.error());
    return kExitCannotCreate;
  }
  zipHost_ = std::move(*zipHost);
  archiveFacts_ = ExamineFile(zipHost_);
  if (Exists() && archiveFacts_->directory) {
    report_.Problem("Can't open ZIP file " + zipDos_ + ": it is a directory");
    return kExitZipFileError;
  }
  // A FIFO or a device under the archive's name is never opened to be read: a FIFO would
  // block the run for ever. (The file is checked again where it is opened.)
  if (Exists() && !archiveFacts_->regular) {
    report_.Problem("Can't open ZIP file " + zipDos_ + ": it is not a regular file");
    return kExitZipFileError;
  }
  if (!Exists() && options_.action == Action::Freshen) {
    report_.Problem("Can't find ZIP file " + zipDos_);
    return kExitZipNotFound;
  }
  if (auto writable = CheckDirectoryWritable(zipHost_.parent_path()); !writable) {
    report_.Problem("Can't create ZIP file " + zipDos_ + ": " + writable.error());
    return kExitCannotCreate;
  }
  return std::nullopt;
}

AddRun::Ended AddRun::ScanBesideTheArchive() {
  scanStartNs_ = NowNs();
  const ArchivePeek peek =
      Exists() ? PeekAtArchive(zipHost_, options_.action == Action::Add) : ArchivePeek{};
  if (options_.action == Action::Add) lastRun_ = peek.mark;
  ScanRequest request;
  request.filePatterns = options_.filePatterns;
  request.storePaths = options_.storePaths;
  request.recurse = options_.recurse;
  if (Exists()) request.archive = archiveFacts_->identity;
  if (lastRun_) request.settledBeforeNs = lastRun_->scanStartNs - kSettleMarginNs;
  if (PlansInShort())
    opener_ = std::jthread([this] { inShort_.emplace(ReadInShort(zipHost_, Waiting())); });
  else if (peek.entries && *peek.entries < kEntriesToOpenBesideTheListing)
    opener_ = std::jthread([this] { OpenArchive(); });
  scan_ = ExpandFilePatterns(drives_, request);
  for (const Problem& problem : scan_.problems) {
    report_.Problem(problem.message);
    outcome_.Fail(problem.code);
  }
  if (scan_.specialFiles > 0) {
    report_.Line("Left out: " + std::to_string(scan_.specialFiles) +
                 (scan_.specialFiles == 1 ? " special file" : " special files") +
                 " (FIFOs, sockets, devices), which hold no data to store");
  }
  if (scan_.files.empty()) {
    report_.Problem("Nothing to do!");
    outcome_.Fail(kExitNothingToDo);
    return outcome_.Code();
  }
  return std::nullopt;
}

AddRun::Ended AddRun::TakeEntries() {
  if (opener_.joinable())
    opener_.join();
  else
    OpenArchive();
  if (PlansInShort()) {
    if (!*inShort_) return CantOpen(inShort_->error());
    ArchiveInShort& read = **inShort_;
    if (read.reading && read.mark == lastRun_) {
      central_ = std::move(read.reading);
      plannedFrom_ = read.stamp;
    } else {
      (void)OpenWithLibzip();
    }
  }
  if (opened_ && !*opened_) return CantOpen(opened_->error());

  if (central_ && AnyImpossibleSizes(central_->directory.entries, plannedFrom_->size) &&
      !OpenWithLibzip()) {
    return CantOpen(opened_->error());
  }
  if (central_) {
    auto claim = DirectoryClaim(central_->directory.comment, options_.filePatterns, drives_);
    if (!claim) return Refused(claim.error());
    // The archive's first backup records its directory: libzip writes that, and decides
    // it again from what it reads.
    if (*claim && !OpenWithLibzip()) return CantOpen(opened_->error());
  }
  if (central_) {
    entries_ = std::move(central_->directory.entries);
    nameOf_ = [this](std::size_t i) { return central_->directory.Name(i); };
    trustSettled_ = lastRun_->coverage == scan_.coverage;
  } else {
    Archive& archive = **opened_;
    if (auto claimed = ClaimArchiveForDirectory(archive, options_.filePatterns, drives_); !claimed)
      return Refused(claimed.error());
    if (auto left = LeaveOutTheDamage(archive, zipDos_, report_, outcome_); !left)
      return CantOpen(left.error());
    entries_ = archive.Summaries();
    nameOf_ = [this](std::size_t i) { return (*opened_)->StoredName(entries_[i].index); };
    // The mark counts if the file libzip read bears the same one and it covered this scan.
    trustSettled_ =
        lastRun_ && archive.FoundMark() == lastRun_ && lastRun_->coverage == scan_.coverage;
  }
  return std::nullopt;
}

AddRun::Ended AddRun::PlanEntries() {
  // libzip's names are read on one thread; the central directory's on every processor.
  plan_ = central_ ? Plan(scan_, entries_, nameOf_, options_.action, trustSettled_,
                          UsableProcessors(), &central_->byName)
                   : Plan(scan_, entries_, nameOf_, options_.action, trustSettled_, 1, nullptr);
  CheckUnchanged(plan_, scan_, entries_, report_, outcome_);
  DropUnreadable(plan_, scan_, report_, outcome_);
  if (Interrupted()) {
    report_.Problem("Interrupted; " + zipDos_ + " is not changed");
    return kExitInterrupted;
  }
  if (!central_) return std::nullopt;
  if (!WritesEntries(plan_)) {
    report_.Archive(false, zipDos_);
    if (outcome_.Code() == kExitOk)
      RenewCheckedMark((*inShort_)->access.path, *plannedFrom_, {scanStartNs_, scan_.coverage});
    LeaveLeftOutNote((*inShort_)->access.path, scan_.specialFiles);
    return outcome_.Code();
  }
  nameOf_ = nullptr;  // the names go with the central directory: libzip has its own
  if (!OpenWithLibzip()) return CantOpen(opened_->error());
  // Planned from the file that libzip now reads, under the same lock: unless another
  // program put another file in its place meanwhile.
  if ((*opened_)->OpenedStamp() != plannedFrom_ || (*opened_)->Count() != entries_.size())
    return CantOpen("another program changed it while it was read");
  return std::nullopt;
}

AddRun::Ended AddRun::AddEntries() {
  Archive& archive = **opened_;
  std::vector<PlannedFile> order = WriteOrder(plan_, entries_);
  std::vector<PlannedFile>().swap(plan_);
  report_.Archive(!Exists(), zipDos_);
  toCompress_.Reserve(order.size());
  for (const PlannedFile& planned : order) {
    if (!scan_.files[planned.file].symlink) toCompress_.Add(planned.file);
  }
  toCompress_.DropIdentitySelection();
  CompressionLimits limits;
  limits.threads = UsableProcessors();
  compressor_ = std::make_unique<ParallelCompressor>(toCompress_, options_.level, limits);
  sources_ = std::make_unique<EntrySources>(*compressor_, scan_, toCompress_, options_.level,
                                            report_, failures_);
  // The workers start on the files while the entries are set up in libzip.
  compressor_->Start();

  std::optional<std::uint64_t> lastIndex;
  std::string entryName;
  for (const PlannedFile& planned : order) {
    const FoundFile& file = scan_.files[planned.file];
    const bool replacing = planned.step == Step::Replace;
    entryName = scan_.EntryName(file);
    zip_source_t* source = nullptr;
    if (file.symlink) {
      EntryJob job{entryName, ClampToDosRange(file.mtime), replacing};
      links_.push_back(std::make_unique<LinkSource>(job, scan_.LinkTarget(planned.file), report_));
      source = archive.NewSource(&LinkSource::Callback, links_.back().get());
    } else {
      source = sources_->Next(archive, replacing);
    }
    platform::Result<std::uint64_t> index = platform::Status::Fail("no source");
    if (source != nullptr && ReplacesInPlace(planned, entries_)) {
      const std::uint64_t storedIndex = entries_[planned.stored].index;
      platform::Status replaced = archive.Replace(storedIndex, entryName, source);
      index = replaced ? platform::Result<std::uint64_t>(storedIndex)
                       : platform::Result<std::uint64_t>(replaced);
    } else if (source != nullptr) {
      if (replacing) (void)archive.Delete(entries_[planned.stored].index);
      index = archive.Add(entryName, source);
    }
    constexpr std::uint32_t kLinkMode = S_IFLNK | 0777;
    platform::Status ready = !index ? index.status()
                             : file.symlink
                                 ? archive.SetUnixMode(*index, kLinkMode)
                                 : archive.SetUnixMode(*index, S_IFREG | file.permissions);
    if (ready && file.symlink) ready = archive.StoreUncompressed(*index);
    // The compressor hands out entries in this order; libzip must ask for them in it too.
    if (ready && lastIndex && *index <= *lastIndex) {
      ready = platform::Status::Fail("entries out of order");
    }
    if (!ready) {
      report_.Problem("Can't add " + scan_.DosPath(file) + " to " + zipDos_ + ": " + ready.error());
      return kExitZipFileError;  // the archive is discarded, the old one stays
    }
    lastIndex = *index;
  }
  // What libzip holds from here on is all the writing needs.
  std::vector<EntrySummary>().swap(entries_);
  return std::nullopt;
}

ExitCode AddRun::CloseAndReport() {
  Archive& archive = **opened_;
  if (options_.action == Action::Add && outcome_.Code() == kExitOk)
    archive.LeaveMark({scanStartNs_, scan_.coverage});
  platform::Status closed = archive.Close();
  if (closed) {
    LeaveLeftOutNote(archive.Path(), scan_.specialFiles);
    return outcome_.Code();
  }
  if (Interrupted()) {
    report_.Problem("Interrupted; " + zipDos_ + " is not changed");
    return kExitInterrupted;
  }
  // A file that failed while libzip wrote names itself; libzip's own text for it would
  // only say "Read error" with no reason.
  const bool fileFailed = !failures_.first.empty();
  if (fileFailed) report_.Problem(failures_.first);
  std::string why = closed.error();
  ExitCode code = kExitZipFileError;
  if (fileFailed) {
    switch (failures_.firstKind) {
      case SourceFailures::Kind::kRead:
        why = "a file could not be read";
        code = kExitCannotOpenFile;
        break;
      case SourceFailures::Kind::kCheck:
        why = "an entry failed its check";
        break;
      case SourceFailures::Kind::kOutOfTurn:
        why = "the entries were written out of turn";
        break;
    }
  }
  report_.Problem("Can't write ZIP file " + zipDos_ + ": " + why + "; it is not changed");
  outcome_.Fail(code);
  return outcome_.Code();
}

}  // namespace

ExitCode RunAdd(const Options& options, const platform::DosDrives& drives, Report& report) {
  return AddRun(options, drives, report).Run();
}

}  // namespace bakrun::pkzip
