#pragma once
// The file system seen through DOS paths. Every operation reports its failure with a
// message that names the DOS path; nothing throws. Whole-file writes replace the old
// file atomically (a temporary file in the same directory, flushed, then renamed), so a
// crash never leaves a half-written file behind.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_drives.h"
#include "platform/status.h"

namespace bakrun::platform {

enum class EntryKind { Files, Directories };

// Lines of a text file as bytes, without their line ends.
using TextLines = std::vector<std::string>;

// Splits bytes into lines at CR LF, LF or a lone CR; a missing end on the last line is
// accepted. An empty text has no lines.
TextLines SplitLines(std::string_view bytes);

// True for a file with no write bit at all: that is its read-only attribute, which binds
// root too, as in DOS. A file replaced through a rename must pass this first, as the
// rename needs only the directory's rights. Who owns a writable file does not matter: a
// script or archive that root's cron run made stays the user's to replace.
bool IsReadOnlyFile(const struct stat& info);

class DosFiles {
 public:
  explicit DosFiles(DosDrives& drives) : drives_(drives) {}

  DosDrives& Drives() { return drives_; }
  const DosDrives& Drives() const { return drives_; }

  // Length of a regular file; a directory or a missing file is an error.
  Result<std::uint64_t> FileLength(std::string_view path) const;
  bool IsDirectory(std::string_view path) const;
  bool Exists(std::string_view path) const;
  // True for a symbolic link itself, dangling or not (it is not followed).
  bool IsSymbolicLink(std::string_view path) const;
  // True when both paths name one existing file or directory, however each is spelt
  // (letter case, "..", a symbolic link on the way).
  bool SameFile(std::string_view a, std::string_view b) const;
  // True when both name regular files holding the same bytes.
  bool SameContent(std::string_view a, std::string_view b) const;
  // The value of a regular file's extended attribute `name` (a note that a program left
  // on a file it wrote, never its bytes); nullopt when it has none or cannot be read.
  std::optional<std::string> ReadNote(std::string_view path, const char* name) const;

  // Names (without directory) of the entries of a directory that match the DOS
  // wildcard of the last component of `pattern` ("C:\DATA\*.zip"), files and
  // directories apart, sorted by name. "." and ".." are never listed.
  Result<std::vector<std::string>> Search(std::string_view pattern, EntryKind kind) const;

  // Whole file as bytes. Files larger than the limit are refused, so a stray huge file
  // chosen as a list cannot exhaust memory.
  static constexpr std::uint64_t kMaxTextFileBytes = 64ull << 20;
  Result<std::string> ReadAll(std::string_view path) const;
  // The file's lines; a UTF-8 byte-order mark at its start is dropped.
  static constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
  Result<TextLines> ReadLines(std::string_view path) const;

  // Replaces the file with the lines, each ending with CR LF. A temporary file that a
  // crashed writer left beside the file is removed. When the directory takes no new file
  // but the file itself may be written (a shared schedule in another user's directory),
  // the file is rewritten in place instead.
  Status WriteLines(std::string_view path, const TextLines& lines) const;
  // As WriteLines, but a regular file that holds exactly these lines already is left
  // alone: an unchanged list or settings file that the user may read but not write never
  // fails, and its time stays that of its last change.
  Status UpdateLines(std::string_view path, const TextLines& lines) const;
  // As WriteLines, but a symbolic link under the name is replaced by the new file, never
  // written through, and the file is never rewritten in place: for a file that only the
  // program writes, where a link planted in its place must not turn the write (perhaps
  // root's) into one elsewhere.
  Status ReplaceLines(std::string_view path, const TextLines& lines) const;
  Status WriteAll(std::string_view path, std::string_view bytes) const;
  // Appends lines, each with CR LF, in one write; the file is created when missing. A
  // last line without its end gets one first, so the new lines stand on their own.
  Status AppendLines(std::string_view path, const TextLines& lines) const;
  Status AppendLine(std::string_view path, std::string_view line) const {
    return AppendLines(path, TextLines{std::string(line)});
  }
  // Creates an empty file when none is there; an existing file is left as it is.
  Status CreateIfMissing(std::string_view path) const;

  // Copies a file; an existing destination of exactly that name is replaced atomically (one
  // whose name differs in letter case stays, and the copy lands beside it), and a copy of a
  // file onto itself does nothing. The copy has the source's permission bits (less the umask
  // for a new file; never more than the replaced file's), so a private archive stays so.
  Status Copy(std::string_view source, std::string_view destination) const;
  // A second name for a file: a hard link where the file system allows one, so that
  // keeping an old archive costs no copy; otherwise a copy as Copy makes it. An existing
  // destination is never replaced. A file replaced later by rename leaves the link alone.
  Status LinkOrCopy(std::string_view source, std::string_view destination) const;
  // Renames a file within its file system, replacing a file of the destination's name.
  Status Rename(std::string_view from, std::string_view to) const;
  // When the file was last written, in local time.
  Result<std::tm> ModifiedTime(std::string_view path) const;
  // Deletes a file (not a directory).
  Status Delete(std::string_view path) const;
  Status MakeDirectory(std::string_view path) const;

 private:
  DosDrives& drives_;
};

}  // namespace bakrun::platform
