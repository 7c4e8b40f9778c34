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
#include "pkzip/archive/link_source.h"
#include "pkzip/base/dos_time.h"
#include "pkzip/base/host_files.h"
#include "pkzip/base/parallel_for.h"
#include "pkzip/compress/parallel_compressor.h"
#include "pkzip/scan/file_patterns.h"
#include "pkzip/scan/name_hash.h"
#include "pkzip/scan/scanned_files.h"
#include "pkzip/scan/unchanged_check.h"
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

}  // namespace

ExitCode RunAdd(const Options& options, const platform::DosDrives& drives, Report& report) {
  RunOutcome outcome;
  std::string zipDos = drives.Absolute(options.zipFile);
  auto zipHost = drives.ToHost(zipDos);
  if (!zipHost) {
    report.Problem("Can't create ZIP file " + zipDos + ": " + zipHost.error());
    return kExitCannotCreate;
  }
  auto archiveFacts = ExamineFile(*zipHost);
  bool exists = archiveFacts.has_value();
  if (exists && archiveFacts->directory) {
    report.Problem("Can't open ZIP file " + zipDos + ": it is a directory");
    return kExitZipFileError;
  }
  if (!exists && options.action == Action::Freshen) {
    report.Problem("Can't find ZIP file " + zipDos);
    return kExitZipNotFound;
  }
  if (auto writable = CheckDirectoryWritable(zipHost->parent_path()); !writable) {
    report.Problem("Can't create ZIP file " + zipDos + ": " + writable.error());
    return kExitCannotCreate;
  }

  // An add run that compares every file it covers leaves a checked mark with the time its
  // scan began, from which the next run tells the files that have not changed since.
  const std::int64_t scanStartNs = NowNs();
  const ArchivePeek peek =
      exists ? PeekAtArchive(*zipHost, options.action == Action::Add) : ArchivePeek{};
  std::optional<CheckedMark> lastRun;
  if (options.action == Action::Add) lastRun = peek.mark;
  ScanRequest request;
  request.filePatterns = options.filePatterns;
  request.storePaths = options.storePaths;
  request.recurse = options.recurse;
  if (exists) request.archive = archiveFacts->identity;
  if (lastRun) request.settledBeforeNs = lastRun->scanStartNs - kSettleMarginNs;
  // After a checked run, most runs change nothing or little: the archive is read in short
  // beside the listing, and libzip reads it only when something is to be written.
  const bool planInShort = lastRun.has_value();
  const bool create = options.action != Action::Freshen;
  auto waiting = [&] { report.Waiting(zipDos); };
  // Nothing but the wait for another run's lock prints while both run.
  std::optional<platform::Result<ArchiveInShort>> inShort;
  std::optional<platform::Result<Archive>> opened;
  auto open = [&] { opened.emplace(Archive::Open(*zipHost, create, waiting)); };
  std::jthread opener;
  if (planInShort)
    opener = std::jthread([&] { inShort.emplace(ReadInShort(*zipHost, waiting)); });
  else if (peek.entries && *peek.entries < kEntriesToOpenBesideTheListing)
    opener = std::jthread(open);
  ScanResult scan = ExpandFilePatterns(drives, request);
  for (const Problem& problem : scan.problems) {
    report.Problem(problem.message);
    outcome.Fail(problem.code);
  }
  if (scan.files.empty()) {
    report.Problem("Nothing to do!");
    outcome.Fail(kExitNothingToDo);
    return outcome.Code();
  }

  // Declared before the archive so that they outlive it: discarding the archive frees
  // the sources, and libzip calls them back as it does.
  ScannedFiles toCompress(scan);
  std::unique_ptr<ParallelCompressor> compressor;
  std::unique_ptr<EntrySources> sources;
  std::vector<std::unique_ptr<LinkSource>> links;
  SourceFailures failures;

  if (opener.joinable())
    opener.join();
  else
    open();
  auto cantOpen = [&](const std::string& why) {
    report.Problem("Can't open ZIP file " + zipDos + ": " + why);
    outcome.Fail(kExitZipFileError);
    return outcome.Code();
  };
  auto refused = [&](const std::string& why) {
    report.Problem("Can't add to ZIP file " + zipDos + ": " + why);
    return kExitZipFileError;
  };
  std::optional<ShortReading> central;
  std::optional<FileStamp> plannedFrom;
  // From the short reading on, libzip reads the archive under the lock taken for it.
  auto openWithLibzip = [&] {
    central.reset();
    opened.emplace(Archive::Open(std::move((*inShort)->access), create));
    return opened->ok();
  };
  if (planInShort) {
    if (!*inShort) return cantOpen(inShort->error());
    ArchiveInShort& read = **inShort;
    if (read.reading && read.mark == lastRun) {
      central = std::move(read.reading);
      plannedFrom = read.stamp;
    } else {
      (void)openWithLibzip();
    }
  }
  if (opened && !*opened) return cantOpen(opened->error());

  std::vector<EntrySummary> entries;
  StoredNameOf nameOf;
  bool trustSettled = false;
  if (central) {
    auto claim = DirectoryClaim(central->directory.comment, options.filePatterns, drives);
    if (!claim) return refused(claim.error());
    // The archive's first backup records its directory: libzip writes that, and decides
    // it again from what it reads.
    if (*claim && !openWithLibzip()) return cantOpen(opened->error());
  }
  if (central) {
    entries = std::move(central->directory.entries);
    nameOf = [&](std::size_t i) { return central->directory.Name(i); };
    trustSettled = lastRun->coverage == scan.coverage;
  } else {
    platform::Result<Archive>& archive = *opened;
    if (auto claimed = ClaimArchiveForDirectory(*archive, options.filePatterns, drives); !claimed)
      return refused(claimed.error());
    entries = archive->Summaries();
    nameOf = [&](std::size_t i) { return (*opened)->StoredName(entries[i].index); };
    // The mark counts if the file libzip read bears the same one and it covered this scan.
    trustSettled = lastRun && archive->FoundMark() == lastRun && lastRun->coverage == scan.coverage;
  }
  // libzip's names are read on one thread; the central directory's on every processor.
  std::vector<PlannedFile> plan =
      central ? Plan(scan, entries, nameOf, options.action, trustSettled, UsableProcessors(),
                     &central->byName)
              : Plan(scan, entries, nameOf, options.action, trustSettled, 1, nullptr);
  CheckUnchanged(plan, scan, entries, report, outcome);
  DropUnreadable(plan, scan, report, outcome);
  if (Interrupted()) {
    report.Problem("Interrupted; " + zipDos + " is not changed");
    return kExitInterrupted;
  }
  if (central) {
    if (!WritesEntries(plan)) {
      report.Archive(false, zipDos);
      if (outcome.Code() == kExitOk)
        RenewCheckedMark((*inShort)->access.path, *plannedFrom, {scanStartNs, scan.coverage});
      return outcome.Code();
    }
    nameOf = nullptr;  // the names go with the central directory: libzip has its own
    if (!openWithLibzip()) return cantOpen(opened->error());
    // Planned from the file that libzip now reads, under the same lock: unless another
    // program put another file in its place meanwhile.
    if ((*opened)->OpenedStamp() != plannedFrom || (*opened)->Count() != entries.size())
      return cantOpen("another program changed it while it was read");
  }
  platform::Result<Archive>& archive = *opened;

  std::vector<PlannedFile> order = WriteOrder(plan, entries);
  std::vector<PlannedFile>().swap(plan);
  report.Archive(!exists, zipDos);
  toCompress.Reserve(order.size());
  for (const PlannedFile& planned : order) {
    if (!scan.files[planned.file].symlink) toCompress.Add(planned.file);
  }
  toCompress.DropIdentitySelection();
  CompressionLimits limits;
  limits.threads = UsableProcessors();
  compressor = std::make_unique<ParallelCompressor>(toCompress, options.level, limits);
  sources = std::make_unique<EntrySources>(*compressor, scan, toCompress, options.level, report,
                                           failures);
  // The workers start on the files while the entries are set up in libzip.
  compressor->Start();

  std::optional<std::uint64_t> lastIndex;
  std::string entryName;
  for (const PlannedFile& planned : order) {
    const FoundFile& file = scan.files[planned.file];
    const bool replacing = planned.step == Step::Replace;
    entryName = scan.EntryName(file);
    zip_source_t* source = nullptr;
    if (file.symlink) {
      EntryJob job{entryName, ClampToDosRange(file.mtime), replacing};
      links.push_back(std::make_unique<LinkSource>(job, scan.LinkTarget(planned.file), report));
      source = archive->NewSource(&LinkSource::Callback, links.back().get());
    } else {
      source = sources->Next(*archive, replacing);
    }
    platform::Result<std::uint64_t> index = platform::Status::Fail("no source");
    if (source != nullptr && ReplacesInPlace(planned, entries)) {
      const std::uint64_t storedIndex = entries[planned.stored].index;
      platform::Status replaced = archive->Replace(storedIndex, entryName, source);
      index = replaced ? platform::Result<std::uint64_t>(storedIndex)
                       : platform::Result<std::uint64_t>(replaced);
    } else if (source != nullptr) {
      if (replacing) (void)archive->Delete(entries[planned.stored].index);
      index = archive->Add(entryName, source);
    }
    constexpr std::uint32_t kLinkMode = S_IFLNK | 0777;
    platform::Status ready = !index ? index.status()
                             : file.symlink
                                 ? archive->SetUnixMode(*index, kLinkMode)
                                 : archive->SetUnixMode(*index, S_IFREG | file.permissions);
    if (ready && file.symlink) ready = archive->StoreUncompressed(*index);
    // The compressor hands out entries in this order; libzip must ask for them in it too.
    if (ready && lastIndex && *index <= *lastIndex) {
      ready = platform::Status::Fail("entries out of order");
    }
    if (!ready) {
      report.Problem("Can't add " + scan.DosPath(file) + " to " + zipDos + ": " + ready.error());
      return kExitZipFileError;  // the archive is discarded, the old one stays
    }
    lastIndex = *index;
  }

  // What libzip holds from here on is all the writing needs.
  std::vector<PlannedFile>().swap(order);
  std::vector<EntrySummary>().swap(entries);

  if (options.action == Action::Add && outcome.Code() == kExitOk)
    archive->LeaveMark({scanStartNs, scan.coverage});
  platform::Status closed = archive->Close();
  if (!closed) {
    if (Interrupted()) {
      report.Problem("Interrupted; " + zipDos + " is not changed");
      return kExitInterrupted;
    }
    // A file that failed while libzip wrote names itself; libzip's own text for it would
    // only say "Read error" with no reason.
    const bool fileFailed = !failures.first.empty();
    if (fileFailed) report.Problem(failures.first);
    std::string why = closed.error();
    ExitCode code = kExitZipFileError;
    if (fileFailed) {
      switch (failures.firstKind) {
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
    report.Problem("Can't write ZIP file " + zipDos + ": " + why + "; it is not changed");
    outcome.Fail(code);
    return outcome.Code();
  }
  return outcome.Code();
}

}  // namespace bakrun::pkzip
