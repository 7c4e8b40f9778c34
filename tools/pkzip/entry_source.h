#pragma once
// Hands one compressed entry to libzip as a zip_source_function source.
//
// libzip 1.7 takes data as it is, without compressing it again, when the source's stat
// names a compression method and the entry's method is left at its default: then it
// adds no layer of its own, copies the bytes, and takes the method, CRC and sizes from
// the stat it asks for after the data (ZIP_STAT_COMP_METHOD, ZIP_STAT_CRC and
// ZIP_STAT_SIZE must be valid then). So the stat before the data always says deflate (a
// stored method there would make libzip deflate the bytes itself), and the stat after it
// tells the method the entry really got: stored when deflate did not shrink the file.
// ZIP_SOURCE_GET_FILE_ATTRIBUTES sets the deflate level bits of the general purpose flag.

#include <zip.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "file_patterns.h"
#include "parallel_compressor.h"
#include "report.h"
#include "scanned_files.h"

namespace bakrun::pkzip {

// What a link's source needs of its file.
struct EntryJob {
  std::string name;  // as stored
  std::time_t mtime = 0;
  bool replacing = false;  // "Updating:" rather than "Adding:"
};

// The first error any source met, so that the run's message can name the file.
struct SourceFailures {
  std::string first;
  bool firstFailedCheck = false;  // the first was a deflated entry that did not check out
  void Note(const std::string& message, bool failedCheck = false) {
    if (!first.empty()) return;
    first = message;
    firstFailedCheck = failedCheck;
  }
};

class EntrySource;

// What the sources of one run share: one entry is written at a time, so one error
// record serves them all.
struct SourceContext {
  SourceContext(ParallelCompressor& compressor, const ScanResult& scan, const ScannedFiles& files,
                int level, Report& report, SourceFailures& failures);
  ~SourceContext();
  SourceContext(const SourceContext&) = delete;
  SourceContext& operator=(const SourceContext&) = delete;

  static constexpr std::uint8_t kReplacing = 1;  // "Updating:" rather than "Adding:"
  static constexpr std::uint8_t kFinished = 2;   // all data read: the final stat follows
  static constexpr std::uint8_t kReported = 4;

  ParallelCompressor& compressor;
  const ScanResult& scan;
  const ScannedFiles& files;  // the compressor's entries: entry i is files' file i
  int level;
  Report& report;
  SourceFailures& failures;
  const EntrySource* sources = nullptr;  // the first of the run's, which lie side by side
  std::vector<std::uint8_t> states;      // by entry
  zip_error_t error;
};

// One regular file's source. A run keeps one for every file until libzip has written the
// archive, so it is no more than its context: its place among the run's sources says which
// entry it is, and its state lives in the context.
class EntrySource {
 public:
  explicit EntrySource(SourceContext& context) : context_(&context) {}

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command);

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Stat(zip_stat_t* st);
  zip_int64_t Fail(const std::string& reason);
  std::uint16_t DeflateFlags() const;
  std::size_t Entry() const;
  const FoundFile& File() const { return context_->scan.files[context_->files.ScanIndex(Entry())]; }
  bool Has(std::uint8_t state) const { return (context_->states[Entry()] & state) != 0; }
  void Set(std::uint8_t state) { context_->states[Entry()] |= state; }

  SourceContext* context_;
};

}  // namespace bakrun::pkzip
