#include "add_command.h"

#include <libdeflate.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include "archive.h"
#include "directory_record.h"
#include "dos_time.h"
#include "entry_source.h"
#include "file_patterns.h"
#include "host_files.h"
#include "link_source.h"
#include "parallel_compressor.h"
#include "parallel_for.h"
#include "platform/dos_text.h"
#include "unchanged_check.h"

namespace bakrun::pkzip {
namespace {

// Entries at or above this size were written with ZIP64 fields; their replacement is
// added as a new entry so that libzip sizes its header afresh.
constexpr std::uint64_t kZip64Size = 0xFFFFFFFFull;

enum class Step { Add, Replace, CheckCrc, Skip };

struct PlannedFile {
  const FoundFile* file = nullptr;
  Step step = Step::Skip;
  const StoredEntry* stored = nullptr;
};

std::vector<PlannedFile> Plan(const std::vector<FoundFile>& files,
                              const std::vector<StoredEntry>& entries, Action action) {
  std::unordered_map<std::string, const StoredEntry*> byName;
  for (const StoredEntry& entry : entries) {
    byName.try_emplace(platform::ToUpperAscii(entry.name), &entry);
  }
  std::vector<PlannedFile> plan;
  plan.reserve(files.size());
  for (const FoundFile& file : files) {
    PlannedFile planned{&file, Step::Skip, nullptr};
    auto found = byName.find(platform::ToUpperAscii(file.entryName));
    if (found == byName.end()) {
      planned.step = action == Action::Freshen ? Step::Skip : Step::Add;
    } else {
      planned.stored = found->second;
      std::uint32_t fileTime = DosTimestamp(file.facts.mtime);
      if (action == Action::Add) {
        // A file that became a link, or a link that became a file, is stored anew.
        bool sameKind =
            (planned.stored->kind == EntryKind::SymbolicLink) == file.linkTarget.has_value();
        bool sameLook = sameKind && file.facts.size == planned.stored->size &&
                        fileTime == planned.stored->dosTimestamp;
        planned.step = sameLook ? Step::CheckCrc : Step::Replace;
      } else {
        planned.step = fileTime > planned.stored->dosTimestamp ? Step::Replace : Step::Skip;
      }
    }
    plan.push_back(planned);
  }
  return plan;
}

// Settles the CheckCrc steps: an equal CRC keeps the entry, another one replaces it.
void CheckUnchanged(std::vector<PlannedFile>& plan, Report& report, RunOutcome& outcome) {
  std::vector<FileToCheck> paths;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (plan[i].step != Step::CheckCrc) continue;
    if (const auto& target = plan[i].file->linkTarget) {  // a link's data is its target
      std::uint32_t crc = libdeflate_crc32(0, target->data(), target->size());
      plan[i].step = crc == plan[i].stored->crc ? Step::Skip : Step::Replace;
      continue;
    }
    paths.push_back({plan[i].file->hostPath, plan[i].file->facts.identity});
    positions.push_back(i);
  }
  auto crcs = FileCrcs(paths, UsableProcessors());
  for (std::size_t k = 0; k < positions.size(); ++k) {
    PlannedFile& planned = plan[positions[k]];
    if (!crcs[k]) {
      if (!Interrupted()) {
        report.Problem("Can't read " + planned.file->dosPath + ": " + crcs[k].error());
        outcome.Fail(kExitCannotOpenFile);
      }
      planned.step = Step::Skip;
    } else {
      planned.step = *crcs[k] == planned.stored->crc ? Step::Skip : Step::Replace;
    }
  }
}

// A file that cannot be opened now is reported and left out, so that it cannot make the
// whole archive fail later. The opens run on every processor: on many small files they
// would otherwise hold up the start of the compression.
void DropUnreadable(std::vector<PlannedFile>& plan, Report& report, RunOutcome& outcome) {
  std::vector<std::string> errors(plan.size());
  ForEachIndexInParallel(plan.size(), UsableProcessors(), [&](std::size_t i) {
    const PlannedFile& planned = plan[i];
    if (planned.step != Step::Add && planned.step != Step::Replace) return;
    if (planned.file->linkTarget) return;  // read already, by the scan
    auto file = ReadOnlyFile::Open(planned.file->hostPath, planned.file->facts.identity);
    if (!file) errors[i] = file.error();
  });
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (errors[i].empty()) continue;
    report.Problem("Can't open " + plan[i].file->dosPath + ": " + errors[i]);
    outcome.Fail(kExitCannotOpenFile);
    plan[i].step = Step::Skip;
  }
}

bool ReplacesInPlace(const PlannedFile& planned) {
  return planned.step == Step::Replace && planned.stored->size < kZip64Size &&
         planned.stored->compressedSize < kZip64Size;
}

// libzip writes entries in index order: replaced entries keep their index, added ones
// follow the existing ones. The compressor must see them in that same order.
std::vector<const PlannedFile*> WriteOrder(const std::vector<PlannedFile>& plan) {
  std::vector<const PlannedFile*> replaced, added;
  for (const PlannedFile& planned : plan) {
    if (ReplacesInPlace(planned))
      replaced.push_back(&planned);
    else if (planned.step == Step::Add || planned.step == Step::Replace)
      added.push_back(&planned);
  }
  std::sort(replaced.begin(), replaced.end(), [](const PlannedFile* a, const PlannedFile* b) {
    return a->stored->index < b->stored->index;
  });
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

  ScanRequest request{options.filePatterns, options.storePaths, options.recurse, std::nullopt};
  if (exists) request.archive = archiveFacts->identity;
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
  std::unique_ptr<ParallelCompressor> compressor;
  std::vector<std::unique_ptr<EntrySource>> sources;
  std::vector<std::unique_ptr<LinkSource>> links;
  SourceFailures failures;

  auto archive =
      Archive::Open(*zipHost, options.action != Action::Freshen, [&] { report.Waiting(zipDos); });
  if (!archive) {
    report.Problem("Can't open ZIP file " + zipDos + ": " + archive.error());
    outcome.Fail(kExitZipFileError);
    return outcome.Code();
  }
  if (auto claimed = ClaimArchiveForDirectory(*archive, options, drives); !claimed) {
    report.Problem("Can't add to ZIP file " + zipDos + ": " + claimed.error());
    return kExitZipFileError;
  }
  std::vector<StoredEntry> entries = archive->Entries();
  std::vector<PlannedFile> plan = Plan(scan.files, entries, options.action);
  CheckUnchanged(plan, report, outcome);
  DropUnreadable(plan, report, outcome);
  if (Interrupted()) {
    report.Problem("Interrupted; " + zipDos + " is not changed");
    return kExitInterrupted;
  }

  std::vector<const PlannedFile*> order = WriteOrder(plan);
  report.Archive(!exists, zipDos);
  std::vector<FileToCompress> work;
  work.reserve(order.size());
  for (const PlannedFile* planned : order) {
    const FoundFile& file = *planned->file;
    if (!file.linkTarget) work.push_back({&file.hostPath, file.facts.size, file.facts.identity});
  }
  CompressionLimits limits;
  limits.threads = UsableProcessors();
  compressor = std::make_unique<ParallelCompressor>(std::move(work), options.level, limits);
  // The workers start on the files while the entries are set up in libzip.
  compressor->Start();

  std::optional<std::uint64_t> lastIndex;
  std::size_t compressed = 0;  // the compressor's entries are the regular files, in order
  for (const PlannedFile* plannedInOrder : order) {
    const PlannedFile& planned = *plannedInOrder;
    const FoundFile& file = *planned.file;
    EntryJob job{file.entryName, file.dosPath, ClampToDosRange(file.facts.mtime),
                 planned.step == Step::Replace};
    zip_source_t* source = nullptr;
    if (file.linkTarget) {
      links.push_back(std::make_unique<LinkSource>(job, *file.linkTarget, report));
      source = archive->NewSource(&LinkSource::Callback, links.back().get());
    } else {
      sources.push_back(std::make_unique<EntrySource>(*compressor, compressed++, job, options.level,
                                                      report, failures));
      source = archive->NewSource(&EntrySource::Callback, sources.back().get());
    }
    platform::Result<std::uint64_t> index = platform::Status::Fail("no source");
    if (source != nullptr && ReplacesInPlace(planned)) {
      platform::Status replaced = archive->Replace(planned.stored->index, file.entryName, source);
      index = replaced ? platform::Result<std::uint64_t>(planned.stored->index)
                       : platform::Result<std::uint64_t>(replaced);
    } else if (source != nullptr) {
      if (planned.step == Step::Replace) (void)archive->Delete(planned.stored->index);
      index = archive->Add(file.entryName, source);
    }
    constexpr std::uint32_t kLinkMode = S_IFLNK | 0777;
    platform::Status ready = !index ? index.status()
                             : file.linkTarget
                                 ? archive->SetUnixMode(*index, kLinkMode)
                                 : archive->SetUnixMode(*index, S_IFREG | file.facts.permissions);
    if (ready && file.linkTarget) ready = archive->StoreUncompressed(*index);
    // The compressor hands out entries in this order; libzip must ask for them in it too.
    if (ready && lastIndex && *index <= *lastIndex) {
      ready = platform::Status::Fail("entries out of order");
    }
    if (!ready) {
      report.Problem("Can't add " + file.dosPath + " to " + zipDos + ": " + ready.error());
      return kExitZipFileError;  // the archive is discarded, the old one stays
    }
    lastIndex = *index;
  }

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
    if (failures.firstFailedCheck)
      why = "an entry failed its check";
    else if (fileFailed)
      why = "a file could not be read";
    report.Problem("Can't write ZIP file " + zipDos + ": " + why + "; it is not changed");
    outcome.Fail(!fileFailed || failures.firstFailedCheck ? kExitZipFileError
                                                          : kExitCannotOpenFile);
    return outcome.Code();
  }
  return outcome.Code();
}

}  // namespace bakrun::pkzip
