/*
 * Answers libzip's source commands out of what the parallel compressor produces. Callback hands
 * each command to Handle; reads pull compressed bytes, and the read that returns zero sets the
 * finished flag, which turns Stat from its preview to the final totals and lets the close report
 * the entry. A compressor failure goes through Fail, which notes a message for the run and leaves
 * an error code that libzip collects with ZIP_SOURCE_ERROR. The context's sources pointer and
 * states must be filled in before a command that looks up its entry.
 */
#include "entry_source.h"

#include "command_line.h"
#include "dos_time.h"
#include "host_files.h"

namespace bakrun::pkzip {

SourceContext::SourceContext(ParallelCompressor& compressor_, const ScanResult& scan_,
                             const ScannedFiles& files_, int level_, Report& report_,
                             SourceFailures& failures_)
    : compressor(compressor_),
      scan(scan_),
      files(files_),
      level(level_),
      report(report_),
      failures(failures_) {
  zip_error_init(&error);
}

SourceContext::~SourceContext() {
  zip_error_fini(&error);
}

// The index is the distance from the first source, so the third one gives 2. A source that is
// copied or moved out of that array would read another entry's state.
std::size_t EntrySource::Entry() const {
  return static_cast<std::size_t>(this - context_->sources);
}

zip_int64_t EntrySource::Callback(void* self, void* data, zip_uint64_t length,
                                  zip_source_cmd_t command) {
  return static_cast<EntrySource*>(self)->Handle(data, length, command);
}

zip_int64_t EntrySource::Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &context_->error);
      return st == nullptr ? -1 : Stat(st);
    }
    case ZIP_SOURCE_OPEN:
      return 0;
    case ZIP_SOURCE_READ: {
      auto read = context_->compressor.Read(Entry(), static_cast<unsigned char*>(data), length);
      if (!read) return Fail(read.error());
      // Zero bytes mean the end of the data, not an error. From here on the totals are asked for
      // instead of the preview.
      if (*read == 0) Set(SourceContext::kFinished);
      return static_cast<zip_int64_t>(*read);
    }
    case ZIP_SOURCE_CLOSE:
      // A close after a failed or abandoned read finds the finished flag unset and reports
      // nothing; the reported flag keeps a repeated close from printing the entry twice.
      if (Has(SourceContext::kFinished) && !Has(SourceContext::kReported)) {
        EntryTotals totals = context_->compressor.Totals(Entry());
        context_->report.EntryDone(Has(SourceContext::kReplacing), context_->scan.EntryName(File()),
                                   totals.stored, totals.size, totals.compressedSize);
        Set(SourceContext::kReported);
      }
      return 0;
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &context_->error);
      if (attributes == nullptr) return -1;
      attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      // The mask limits the change to bits 1 and 2, the deflate level, and leaves the other
      // general purpose flags to libzip.
      attributes->general_purpose_bit_mask = 0x0006;
      attributes->general_purpose_bit_flags = DeflateFlags();
      return sizeof(*attributes);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&context_->error, data, length);
    case ZIP_SOURCE_FREE:
      return 0;  // the command that made this source owns it
    default:
      zip_error_set(&context_->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_int64_t EntrySource::Stat(zip_stat_t* st) {
  zip_stat_init(st);
  st->valid = ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD;
  st->mtime = ClampToDosRange(File().mtime);
  st->comp_method = ZIP_CM_DEFLATE;
  if (Has(SourceContext::kFinished)) {
    EntryTotals totals = context_->compressor.Totals(Entry());
    st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
    st->size = totals.size;
    st->comp_size = totals.compressedSize;
    st->crc = totals.crc;
    st->comp_method = totals.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    return sizeof(*st);
  }
  // Before the data: a whole file is compressed by now, a chunked one is still on its way
  // (its compressed size is left open, so libzip sizes the header for the worst case).
  auto preview = context_->compressor.Preview(Entry());
  if (!preview) return Fail(preview.error());
  // ZIP_STAT_SIZE was already declared valid above, so the size has to be filled in even when the
  // preview is not complete.
  st->size = preview->size;
  if (preview->complete) {
    st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
    st->crc = preview->crc;
    st->comp_size = preview->compressedSize;
  }
  return sizeof(*st);
}

zip_int64_t EntrySource::Fail(const std::string& reason) {
  // An interrupt is tested first and outranks a failed check or a read error, so the reason passed
  // in is dropped and libzip is told the write was cancelled.
  bool interrupted = Interrupted();
  if (!interrupted && context_->compressor.FailedCheck(Entry()))
    context_->failures.Note("Check failed for " + context_->scan.DosPath(File()) + ": " + reason,
                            true);
  else
    context_->failures.Note(interrupted
                                ? "Interrupted"
                                : "Can't read " + context_->scan.DosPath(File()) + ": " + reason);
  zip_error_set(&context_->error, interrupted ? ZIP_ER_CANCELLED : ZIP_ER_READ, 0);
  return -1;
}

std::uint16_t EntrySource::DeflateFlags() const {
  // The level bits describe deflate only, so an entry that ended up stored carries none. Before
  // the data is finished the outcome is unknown and the bits follow the level.
  if (Has(SourceContext::kFinished) && context_->compressor.Totals(Entry()).stored) return 0;
  switch (context_->level) {
    case kLevelMaximal:
      return 0x0002;
    case kLevelFast:
      return 0x0004;
    case kLevelSuperFast:
      return 0x0006;
    default:
      return 0x0000;
  }
}

}  // namespace bakrun::pkzip
