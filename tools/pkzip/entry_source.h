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

#include "file_patterns.h"
#include "parallel_compressor.h"
#include "report.h"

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
  SourceContext(ParallelCompressor& compressor, const ScanResult& scan, int level, Report& report,
                SourceFailures& failures);
  ~SourceContext();
  SourceContext(const SourceContext&) = delete;
  SourceContext& operator=(const SourceContext&) = delete;

  ParallelCompressor& compressor;
  const ScanResult& scan;
  int level;
  Report& report;
  SourceFailures& failures;
  const EntrySource* sources = nullptr;  // the first of the run's, which lie side by side
  zip_error_t error;
};

// One regular file's source: a handful of bytes, since a run keeps one for every file
// until libzip has written the archive.
class EntrySource {
 public:
  // The compressor's entry is the source's place among the run's sources.
  EntrySource(SourceContext& context, std::size_t file, bool replacing)
      : context_(&context), file_(static_cast<std::uint32_t>(file)), replacing_(replacing) {}

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command);

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Stat(zip_stat_t* st);
  zip_int64_t Fail(const std::string& reason);
  std::uint16_t DeflateFlags() const;
  const FoundFile& File() const { return context_->scan.files[file_]; }

  std::size_t Entry() const;

  SourceContext* context_;
  std::uint32_t file_;      // the scan's
  bool replacing_ = false;  // "Updating:" rather than "Adding:"
  bool finished_ = false;   // all data read: the final stat follows
  bool reported_ = false;
};

}  // namespace bakrun::pkzip
