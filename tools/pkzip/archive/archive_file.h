#pragma once
// The archive's file as libzip reads and writes it: a libzip source over plain file I/O,
// in place of libzip's own file source, for two things that one cannot do.
//
// - Durability: the new archive is written to a temporary file beside the old one, which
//   is flushed to the disk (fsync) before it is renamed over the old file, and the
//   directory is flushed after the rename. A power
//   cut leaves the old archive or the complete new one, never a renamed file whose data
//   never reached the disk.
// - Large writes: libzip writes an entry's local header, its data, then seeks back and
//   writes the header again with the final sizes, in small pieces. Writes collect in a
//   buffer of a few megabytes, and a seek back into it changes the buffer only: each
//   header reaches the file once, in writes of the buffer's size. Reads of the old
//   archive are served from a read-ahead buffer of the same kind.
//
// - The temporary file: a short name of our own (".pkzip-XXXXXX"), so that an archive
//   name of up to 255 bytes still fits (libzip appended ".XXXXXX" to the whole name);
//   made readable by its owner only, whatever the umask. A replaced archive's owner and
//   mode are given to it before any data; a new archive stays 0600, as a backup holds the
//   private files of its directory. It bears a mark of this program's until it becomes the
//   archive; one left by a crash is removed by the next run (archive_lock.h).
// - The checked mark (checked_mark.h): read from the archive as opened, left on the new
//   file before it is flushed.
// - The survey (components/zip_survey.h): when the old archive is first opened, its central
//   directory is surveyed on the same descriptor. An archive whose entries overlap (a ZIP
//   bomb) is refused; one whose end or one record is damaged is shown to libzip mended. Only
//   a regular file is read: the archive's name may be that of a FIFO or a device, which is
//   opened without blocking and refused.
// - An archive comment of any bytes (a directory record with a Latin-1 path): libzip
//   refuses one that is neither ASCII nor UTF-8, so it writes a stand-in, which is
//   replaced with the comment's bytes before the flush.
//
// Only bytes pass through here; the ZIP format stays libzip's.

#include <zip.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkzip/archive/central_names.h"
#include "pkzip/archive/checked_mark.h"
#include "platform/status.h"

namespace bakrun::components {
struct ZipSurvey;  // components/zip_survey.h
}

namespace bakrun::pkzip {

// A source for zip_open_from_source on the file at `path` (missing until written when the
// archive is new). libzip owns it once zip_open_from_source succeeds; free it otherwise.
// The prefix of the temporary files written beside an archive, and whether a file name
// is one of them (the prefix and six letters or digits).
inline constexpr const char* kTemporaryPrefix = ".pkzip-";
bool IsTemporaryName(const std::string& name);
// Whether the open file bears the mark that this program sets on its temporary files only
// (a user's file of such a name bears none).
bool BearsTemporaryMark(int fd);

// An archive comment that libzip does not take as it is (bytes that are neither ASCII nor
// UTF-8): libzip writes `standIn`, as long, which the file then gets `comment` in place of.
struct CommentToRestore {
  std::string standIn;
  std::string comment;
};
// The stand-in for a comment: its printable ASCII and line ends as they are, '?' for every
// other byte.
std::string CommentStandIn(std::string_view comment);

// What the Archive and the source of its file tell each other.
struct ArchiveFileExchange {
  // Filled in by the time libzip writes: the stored names that libzip read with spaces for
  // NUL bytes, put back byte for byte before the new file is flushed.
  std::vector<NameToRestore> namesToRestore;
  // The archive comment to put in place of libzip's stand-in, before the flush.
  std::optional<CommentToRestore> commentToRestore;
  std::optional<FileStamp> opened;         // the archive file as libzip read it
  std::optional<CheckedMark> foundMark;    // on that file
  std::optional<CheckedMark> markToLeave;  // left on the new file before it is flushed
  bool written = false;                    // a new file took the archive's place
  // What the survey of the old archive found, once it is opened.
  std::shared_ptr<const components::ZipSurvey> survey;
  // Why the old archive was refused before libzip read it (not a regular file, unsafe).
  std::string refusal;
};

platform::Result<zip_source_t*> OpenArchiveFile(const std::filesystem::path& path,
                                                std::shared_ptr<ArchiveFileExchange> exchange);

}  // namespace bakrun::pkzip
