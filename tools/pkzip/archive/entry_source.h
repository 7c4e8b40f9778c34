#pragma once
// Hands the compressed regular files of a run to libzip, through one zip_source_function
// source that every entry holds.
//
// libzip 1.7 takes data as it is, without compressing it again, when the source's stat
// names a compression method and the entry's method is left at its default: then it
// adds no layer of its own, copies the bytes, and takes the method, CRC and sizes from
// the stat it asks for after the data (ZIP_STAT_COMP_METHOD, ZIP_STAT_CRC and
// ZIP_STAT_SIZE must be valid then). So the stat before the data always says deflate (a
// stored method there would make libzip deflate the bytes itself), and the stat after it
// tells the method the entry really got: stored when deflate did not shrink the file.
// ZIP_SOURCE_GET_FILE_ATTRIBUTES sets the deflate level bits of the general purpose flag.
//
// One source for all entries: a libzip source costs some 100 bytes with its allocation,
// 100 MB for a million files. libzip writes one entry at a time, in index order, and asks its
// source: STAT, OPEN, READ until it returns 0, CLOSE, STAT, GET_FILE_ATTRIBUTES. The
// attributes end an entry; the next command is for the next entry, in the order the
// compressor hands them out (the run adds them in that order). Any other order of
// commands fails the run, naming it, rather than give one entry another's data.

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "pkzip/base/report.h"
#include "pkzip/compress/parallel_compressor.h"
#include "pkzip/scan/file_patterns.h"
#include "pkzip/scan/scanned_files.h"

namespace bakrun::pkzip {

class Archive;

// What a link's source needs of its file.
struct EntryJob {
  std::string name;  // as stored
  std::time_t mtime = 0;
  bool replacing = false;  // "Updating:" rather than "Adding:"
};

// The first error any source met, so that the run's message can name the file.
struct SourceFailures {
  enum class Kind : std::uint8_t {
    kRead,       // a file could not be read
    kCheck,      // a deflated entry did not check out
    kOutOfTurn,  // libzip asked for the entries in an order of its own
  };
  std::string first;
  Kind firstKind = Kind::kRead;
  void Note(const std::string& message, Kind kind = Kind::kRead) {
    if (!first.empty()) return;
    first = message;
    firstKind = kind;
  }
};

class EntrySources {
 public:
  // Entry i is `files`' file i, as the compressor has it.
  EntrySources(ParallelCompressor& compressor, const ScanResult& scan, const ScannedFiles& files,
               int level, Report& report, SourceFailures& failures);
  // Lets go of the source: outlive the archive, which frees its own holds on it.
  ~EntrySources();
  EntrySources(const EntrySources&) = delete;
  EntrySources& operator=(const EntrySources&) = delete;

  // The source for the next file's entry, held once more for Archive::Add or Replace,
  // which take that hold over (nullptr when libzip could not make the source).
  zip_source_t* Next(Archive& archive, bool replacing);

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command);

 private:
  static constexpr std::uint8_t kReplacing = 1;  // "Updating:" rather than "Adding:"
  static constexpr std::uint8_t kFinished = 2;   // all data read: the final stat follows
  // Where libzip is in the current entry.
  enum class Turn : std::uint8_t { kBeforeData, kReading, kAfterData };

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Stat(zip_stat_t* st);
  zip_int64_t Fail(const std::string& reason);
  zip_int64_t OutOfTurn(zip_source_cmd_t command);
  std::uint16_t DeflateFlags() const;
  const FoundFile& File() const { return scan_.files[files_.ScanIndex(entry_)]; }
  bool Has(std::uint8_t state) const { return (states_[entry_] & state) != 0; }
  void Set(std::uint8_t state) { states_[entry_] |= state; }

  ParallelCompressor& compressor_;
  const ScanResult& scan_;
  const ScannedFiles& files_;
  int level_;
  Report& report_;
  SourceFailures& failures_;
  zip_source_t* source_ = nullptr;    // one hold of our own, and one for each entry
  std::vector<std::uint8_t> states_;  // by entry
  std::size_t entry_ = 0;             // the entry libzip is writing
  Turn turn_ = Turn::kBeforeData;
  zip_error_t error_;
};

}  // namespace bakrun::pkzip
