#pragma once
// What a reader learns of an archive's file from its end record and central directory
// before libzip reads it, and what it must mend so that libzip can.
//
// - Overlapping entries. A ZIP bomb points many central records at one piece of data (or
//   lets each entry's data hold the next ones): 26 KB of archive can stand for gigabytes
//   of files. An entry's data takes at least its local header's fixed 30 bytes and its
//   compressed size from its local header's offset; when two of those spans overlap, or
//   one reaches into the central directory, the archive is unsafe. With no overlap, all
//   entries together read no more compressed bytes than the file holds.
// - A damaged end. An archive that lost its last bytes (a full disk, a broken transfer)
//   has a comment cut short, or an end record whose comment length runs past the file,
//   or an end record that lost its comment length itself. libzip refuses all of them
//   whole, though the central directory is whole. The survey shows libzip the file with
//   the end mended: its comment length set to a placeholder that differs from the true
//   comment (what survives of it), so that any run that writes the archive writes it
//   anew with the true one.
// - Records that libzip refuses the whole directory for although the others are good: a
//   method 99 (AES) entry without its AES extra field, an extra field that is no run of
//   whole fields. The survey shows libzip such a record with its method or extra field
//   blanked, and names the entry as damaged: it is never restored or carried along.
// - Names that hold a NUL byte, which libzip reads with a space in its place: their
//   entries are known by their place in the directory, with the stored bytes.
//
// The survey reads only the end records and the central directory, a piece at a time;
// offsets are checked before every read, so any bytes may be given.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/central_directory.h"

namespace bakrun::components {

struct BytePatch {
  std::uint64_t offset = 0;
  std::string bytes;
};

// An entry known by its place in the central directory (libzip's index) and its stored
// name, byte for byte.
struct SurveyedEntry {
  std::uint64_t ordinal = 0;
  std::string name;
  std::string why;  // of a damaged entry: what is wrong with its record
};

struct ZipSurvey {
  // An end record was found whose central directory is whole; without one the survey
  // knows nothing more, and libzip is shown the file as it is.
  bool directoryWhole = false;
  std::uint64_t fileSize = 0;
  // What libzip is shown: the file's first `shownSize` bytes (past its end: zeros) with
  // the patches laid over them.
  std::uint64_t shownSize = 0;
  std::vector<BytePatch> patches;

  // What is wrong with the end, in words for the user; empty when nothing is.
  std::string damagedEnd;
  // When the end is damaged: the comment as far as it survives, and its stated length
  // when that is known (a comment cut short).
  std::string survivingComment;
  std::optional<std::size_t> statedCommentLength;

  std::vector<SurveyedEntry> damagedEntries;
  std::vector<SurveyedEntry> namesWithNul;
  // Where each entry's local header lies, by its place in the directory libzip is shown
  // (0 for a damaged record), so that its data can be read without libzip.
  std::vector<std::uint64_t> localHeaders;
  // Why the archive is unsafe (entries whose data overlap); empty when it is not.
  std::string unsafe;

  bool Mended() const { return !patches.empty() || shownSize != fileSize; }
  // The damage recorded for the entry at `ordinal`, or nullptr.
  const SurveyedEntry* Damaged(std::uint64_t ordinal) const;
  // Lays what libzip is shown over `length` bytes read at `offset` (the bytes past the
  // file's end must be zeros already).
  void Overlay(std::uint64_t offset, char* data, std::size_t length) const;
};

ZipSurvey SurveyZip(ArchiveBytes& file);

// A read-only libzip source that shows the file as the survey says, reading it through
// `file` (which the source keeps). Nullptr with `error` set when libzip cannot make one.
zip_source_t* NewSurveyedSource(std::shared_ptr<ArchiveBytes> file, ZipSurvey survey,
                                zip_error_t* error);

}  // namespace bakrun::components
