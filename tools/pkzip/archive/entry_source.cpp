/*
 * Feeds the compressor's output to libzip through a callback that works as a small state machine.
 * Next appends a state byte for each entry and hands out the shared source; when libzip later
 * sends its commands, entry_ and turn_ tell which file they concern and whether they may come now.
 * Reads pass straight through to the compressor, and the stats and flags are worked out from what
 * it knows of the entry. A failure leaves its message in the run's SourceFailures and its code in
 * error_, from which libzip fetches it.
 */
#include "pkzip/archive/entry_source.h"

#include "pkzip/archive/archive.h"
#include "pkzip/base/dos_time.h"
#include "pkzip/base/host_files.h"
#include "pkzip/compress/levels.h"

namespace bakrun::pkzip {

EntrySources::EntrySources(ParallelCompressor& compressor, const ScanResult& scan,
                           const ScannedFiles& files, int level, Report& report,
                           SourceFailures& failures)
    : compressor_(compressor),
      scan_(scan),
      files_(files),
      level_(level),
      report_(report),
      failures_(failures) {
  zip_error_init(&error_);
  states_.reserve(files.Count());
}

EntrySources::~EntrySources() {
  // Dropping the last hold makes libzip call back with ZIP_SOURCE_FREE, so this object must still
  // be whole here.
  if (source_ != nullptr) zip_source_free(source_);
  zip_error_fini(&error_);
}

zip_source_t* EntrySources::Next(Archive& archive, bool replacing) {
  if (source_ == nullptr) source_ = archive.NewSource(&EntrySources::Callback, this);
  if (source_ == nullptr) return nullptr;
  states_.push_back(replacing ? kReplacing : 0);
  // Raises the count for the caller's hold; without it, libzip's release of one entry would use up
  // the hold that source_ stands for.
  zip_source_keep(source_);
  return source_;
}

zip_int64_t EntrySources::Callback(void* self, void* data, zip_uint64_t length,
                                   zip_source_cmd_t command) {
  return static_cast<EntrySources*>(self)->Handle(data, length, command);
}

zip_int64_t EntrySources::Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  // These commands concern no single entry, so they are answered ahead of the bounds check: they
  // may come before the first entry is added, or after the last one, when entry_ equals
  // states_.size().
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
      return 0;  // the run owns this object
    default:
      break;
  }
  // Has, Set and File index by entry_ unchecked and rely on this test.
  if (entry_ >= states_.size()) return OutOfTurn(command);
  switch (command) {
    case ZIP_SOURCE_STAT: {
      // A stat leaves turn_ as it is, so it may be repeated before the data or after it, but not
      // in between.
      if (turn_ == Turn::kReading) return OutOfTurn(command);
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
      return st == nullptr ? -1 : Stat(st);
    }
    case ZIP_SOURCE_OPEN:
      if (turn_ != Turn::kBeforeData) return OutOfTurn(command);
      turn_ = Turn::kReading;
      return 0;
    case ZIP_SOURCE_READ: {
      if (turn_ != Turn::kReading) return OutOfTurn(command);
      auto read = compressor_.Read(entry_, static_cast<unsigned char*>(data), length);
      if (!read) return Fail(read.error());
      // Reading 0 bytes is what marks the entry finished. If libzip closes it sooner, the flag
      // stays unset, and CLOSE reports no line for it.
      if (*read == 0) Set(kFinished);
      return static_cast<zip_int64_t>(*read);
    }
    case ZIP_SOURCE_CLOSE:
      if (turn_ != Turn::kReading) return OutOfTurn(command);
      turn_ = Turn::kAfterData;
      if (Has(kFinished)) {
        EntryTotals totals = compressor_.Totals(entry_);
        report_.EntryDone(Has(kReplacing), scan_.EntryName(File()), totals.stored, totals.size,
                          totals.compressedSize);
      }
      return 0;
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      if (turn_ != Turn::kAfterData) return OutOfTurn(command);
      auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error_);
      if (attributes == nullptr) return -1;
      attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      // The mask limits the change to bits 1 and 2, the deflate level bits; libzip keeps charge of
      // the other flag bits.
      attributes->general_purpose_bit_mask = 0x0006;
      attributes->general_purpose_bit_flags = DeflateFlags();
      ++entry_;  // the last command of an entry
      turn_ = Turn::kBeforeData;
      return sizeof(*attributes);
    }
    default:
      zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_int64_t EntrySources::Stat(zip_stat_t* st) {
  zip_stat_init(st);
  st->valid = ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD;
  st->mtime = ClampToDosRange(File().mtime);
  st->comp_method = ZIP_CM_DEFLATE;
  // The flag is set by the last read, so this branch answers the stat after the data, with the
  // final figures.
  if (Has(kFinished)) {
    EntryTotals totals = compressor_.Totals(entry_);
    st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
    st->size = totals.size;
    st->comp_size = totals.compressedSize;
    st->crc = totals.crc;
    st->comp_method = totals.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    return sizeof(*st);
  }
  // Before the data: a whole file is compressed by now, a chunked one is still on its way
  // (its compressed size is left open, so libzip sizes the header for the worst case).
  auto preview = compressor_.Preview(entry_);
  if (!preview) return Fail(preview.error());
  st->size = preview->size;
  if (preview->complete) {
    st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
    st->crc = preview->crc;
    st->comp_size = preview->compressedSize;
  }
  return sizeof(*st);
}

zip_int64_t EntrySources::Fail(const std::string& reason) {
  // Asked once, so that the message and the error code agree even if the interrupt arrives in
  // between. An interrupt takes precedence over a failed check.
  bool interrupted = Interrupted();
  if (!interrupted && compressor_.FailedCheck(entry_))
    failures_.Note("Check failed for " + scan_.DosPath(File()) + ": " + reason,
                   SourceFailures::Kind::kCheck);
  else
    failures_.Note(interrupted ? "Interrupted"
                               : "Can't read " + scan_.DosPath(File()) + ": " + reason);
  zip_error_set(&error_, interrupted ? ZIP_ER_CANCELLED : ZIP_ER_READ, 0);
  return -1;
}

zip_int64_t EntrySources::OutOfTurn(zip_source_cmd_t command) {
  // Entries are counted from 1 here, so a command after the last of three reads "entry 4 of 3".
  failures_.Note("libzip asked for entry " + std::to_string(entry_ + 1) + " of " +
                     std::to_string(states_.size()) + " out of turn (command " +
                     std::to_string(static_cast<int>(command)) + ")",
                 SourceFailures::Kind::kOutOfTurn);
  zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
  return -1;
}

std::uint16_t EntrySources::DeflateFlags() const {
  // A stored entry has no deflate level, so its bits stay clear whatever level_ says. This is
  // known only once the data is finished, which holds when the attributes are asked for after a
  // full read.
  if (Has(kFinished) && compressor_.Totals(entry_).stored) return 0;
  switch (level_) {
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
