/*
 * Prints a table of an archive's entries with their totals, and returns the exit code of the first
 * failure. An archive that is missing, or that ZipInfo cannot take, ends the run before a table
 * line is printed. After that, a fault in one entry is reported, recorded in the outcome and
 * skipped, so the entries behind it are still listed. The totals cover just the entries that got a
 * row.
 */
#include "pkzip/archive/view_command.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "components/method_names.h"
#include "components/zip_info.h"
#include "pkzip/archive/entry_names.h"
#include "pkzip/archive/impossible_sizes.h"
#include "pkzip/base/host_files.h"

namespace bakrun::pkzip {
namespace {

// The columns of a line, however long they come out. printf's format checks every call's
// values, as it would snprintf's.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  va_list values;
  va_start(values, format);
  // The measuring pass uses up the list it is given, so it gets a copy and `values` stays fresh
  // for the writing pass.
  va_list measured;
  va_copy(measured, values);
  const int length = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);
  // A format that fails (negative length) gives an empty line, as does one that prints nothing.
  std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The extra byte is for the terminating null, which lands on the string's own terminator.
  if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, values);
  va_end(values);
  return line;
}

}  // namespace

ExitCode RunView(const std::string& zipFile, const std::vector<std::string>& filePatterns,
                 const platform::DosDrives& drives, Report& report) {
  std::string zipDos = drives.Absolute(zipFile);
  // A DOS name without a host path and a host file that cannot be examined end alike, as an
  // archive not found.
  auto zipHost = drives.ToHost(zipDos);
  auto archiveFacts = zipHost ? ExamineFile(*zipHost) : std::nullopt;
  if (!archiveFacts) {
    report.Problem("Can't find ZIP file " + zipDos);
    return kExitZipNotFound;
  }
  components::ZipInfo info(drives);
  info.SetZipFile(zipDos);
  if (!info.LastError().empty()) {
    report.Problem("Can't read ZIP file " + info.LastError());
    return kExitZipFileError;
  }

  // Just a warning: the outcome is not touched, so a listing that succeeds otherwise still returns
  // kExitOk.
  if (std::string damaged = info.DamagedEnd(); !damaged.empty()) {
    report.Problem("Warning: the end of ZIP file " + zipDos + " is damaged: " + damaged +
                   "; its entries are read from its central directory");
  }

  RunOutcome outcome;
  report.Line("Archive: " + zipDos);
  report.Line("");
  report.Line("  Length  Method        Size  Ratio  Date        Time      CRC-32    Name");
  report.Line("--------  --------  --------  -----  ----------  --------  --------  ----");
  std::uint64_t totalSize = 0, totalCompressed = 0, files = 0;
  for (int i = 0; i < info.ItemCount(); ++i) {
    // The name comes first because the patterns need it. An unreadable one therefore fails the run
    // whatever the patterns are, and is reported by its position, counted from 1.
    auto name = info.ItemFileName(i);
    if (!name) {
      report.Problem("Entry " + std::to_string(i + 1) + ": " + name.error());
      outcome.Fail(kExitZipFileError);
      continue;
    }
    // Without patterns every entry passes; with several, one match is enough. This stands before
    // the damage checks, so a damaged entry that was not asked for does not change the exit code.
    if (!filePatterns.empty() &&
        std::none_of(filePatterns.begin(), filePatterns.end(),
                     [&](const std::string& pattern) { return EntryMatches(pattern, *name); })) {
      continue;
    }
    if (std::string damage = info.ItemDamage(i); !damage.empty()) {
      report.Problem(*name + ": its record is damaged: " + damage + ": the archive is broken");
      outcome.Fail(kExitZipFileError);
      continue;
    }
    auto size = info.ItemUncompressed(i);
    auto compressed = info.ItemCompressed(i);
    auto method = info.ItemMethod(i);
    auto crc = info.ItemCRC(i);
    auto date = info.ItemDate(i);
    auto time = info.ItemTime(i);
    if (!size || !compressed || !method || !crc || !date || !time) {
      report.Problem(*name + ": the entry cannot be read");
      outcome.Fail(kExitZipFileError);
      continue;
    }
    // totalSize holds the sizes of the rows printed so far, without this entry, so it may grow
    // only after this check.
    if (auto impossible = ImpossibleSizes(*size, *compressed, archiveFacts->size, totalSize)) {
      report.Problem(*name + ": " + *impossible + ": the archive is broken");
      outcome.Fail(kExitZipFileError);
      continue;
    }
    // The name follows the columns whole: it may be 65,535 bytes long.
    report.Line(Format("%8" PRIu64 "  %-8s  %8" PRIu64 "  %4d%%  %-10s  %-8s  %08" PRIX32 "  ",
                       *size, components::ListingMethodName(*method).c_str(), *compressed,
                       SavedPercent(*size, *compressed), date->c_str(), time->c_str(), *crc) +
                *name);
    totalSize += *size;
    totalCompressed += *compressed;
    ++files;
  }
  report.Line("--------            --------  -----                                  ----");
  // The ratio is worked out from the two sums, not averaged over the rows, so large entries weigh
  // more.
  report.Line(Format("%8" PRIu64 "            %8" PRIu64
                     "  %4d%%                                  %" PRIu64 " file%s",
                     totalSize, totalCompressed, SavedPercent(totalSize, totalCompressed), files,
                     files == 1 ? "" : "s"));
  return outcome.Code();
}

}  // namespace bakrun::pkzip
