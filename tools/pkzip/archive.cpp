/*
 * Drives one libzip handle through a run that changes an archive. Open resolves the path, notes
 * the old file's owner and mode, and gives both to the Archive together with the handle. Entries
 * reads the directory, while Add, Replace, Delete and SetHostPermissions only queue changes in the
 * handle. Close has libzip write them and then restores owner and mode; Discard drops them. Either
 * one leaves zip_ null, so the calls that pass zip_ to libzip must come before.
 */
#include "archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include "dos_time.h"
#include "host_files.h"
#include "platform/dos_files.h"

namespace bakrun::pkzip {
namespace {

using platform::Result;
using platform::Status;

// libzip asks this while it copies entries, so a signal also stops the copying of entries
// that are kept as they are.
int CancelOnInterrupt(zip_t*, void*) {
  return Interrupted() ? 1 : 0;
}

}  // namespace

Result<Archive> Archive::Open(const std::filesystem::path& hostPath, bool create) {
  std::error_code ec;
  std::filesystem::path path = hostPath;
  if (std::filesystem::is_symlink(hostPath, ec)) {
    path = std::filesystem::weakly_canonical(hostPath, ec);
    if (ec) return Status::Fail("Can't follow the link: " + ec.message());
  }
  // Stays at exists = false when stat finds no file, which later makes KeepOwnerAndMode leave a
  // new archive alone.
  ReplacedFile replaced;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    if (platform::IsReadOnlyFile(old)) return Status::Fail("it is read-only");
    replaced = {true, old.st_uid, old.st_gid, static_cast<unsigned>(old.st_mode & 07777)};
  }
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), create ? ZIP_CREATE : 0, &error);
  if (zip == nullptr) {
    // zip_open gives only a code, so an error object is built to get its text. The text is copied
    // before zip_error_fini frees what it may point into.
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    std::string text = zip_error_strerror(&details);
    zip_error_fini(&details);
    return Status::Fail(text);
  }
  zip_register_cancel_callback_with_state(zip, CancelOnInterrupt, nullptr, nullptr);
  return Archive(zip, std::move(path), replaced);
}

std::vector<StoredEntry> Archive::Entries() const {
  std::vector<StoredEntry> entries;
  zip_int64_t count = zip_get_num_entries(zip_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    // A deleted entry still has its slot in the count, but its stat fails and it is skipped.
    // Positions in the result can therefore differ from libzip's indexes: without entry 1 of 0 to
    // 2, position 1 holds index 2.
    if (zip_stat_index(zip_, index, ZIP_FL_ENC_RAW, &st) != 0) continue;
    const char* name = zip_get_name(zip_, index, ZIP_FL_ENC_RAW);
    if (name == nullptr) continue;
    StoredEntry entry;
    entry.index = index;
    entry.name = name;
    // A field whose valid bit is missing keeps the 0 of StoredEntry.
    if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressedSize = st.comp_size;
    if (st.valid & ZIP_STAT_CRC) entry.crc = st.crc;
    if (st.valid & ZIP_STAT_MTIME) entry.dosTimestamp = DosTimestamp(st.mtime);
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<std::uint64_t> Archive::Add(const std::string& name, zip_source_t* source) {
  zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    return Failure("Can't add " + name);
  }
  return static_cast<std::uint64_t>(index);
}

Status Archive::Replace(std::uint64_t index, const std::string& name, zip_source_t* source) {
  if (zip_file_replace(zip_, index, source, 0) != 0) {
    // libzip takes the source only on success, so it is freed here and not after a failed rename
    // below.
    zip_source_free(source);
    return Failure("Can't replace " + name);
  }
  // The file's own spelling wins when only letter case differs.
  const char* stored = zip_get_name(zip_, index, ZIP_FL_ENC_RAW);
  if (stored != nullptr && name != stored &&
      zip_file_rename(zip_, index, name.c_str(), ZIP_FL_ENC_GUESS) != 0) {
    return Failure("Can't rename " + std::string(stored) + " to " + name);
  }
  return Status::Ok();
}

Status Archive::Delete(std::uint64_t index) {
  if (zip_delete(zip_, index) != 0) return Failure("Can't delete entry " + std::to_string(index));
  return Status::Ok();
}

Status Archive::SetHostPermissions(std::uint64_t index, std::uint32_t permissions) {
  // Unix modes sit in the upper 16 bits: 0644 becomes 0100644, and shifted 0x81A40000.
  constexpr std::uint32_t kRegularFile = 0100000;
  if (zip_file_set_external_attributes(zip_, index, 0, ZIP_OPSYS_UNIX,
                                       (kRegularFile | permissions) << 16) != 0) {
    return Failure("Can't set attributes of entry " + std::to_string(index));
  }
  return Status::Ok();
}

zip_source_t* Archive::NewSource(zip_source_callback callback, void* userData) {
  // libzip reads the data while it writes, so userData must live until Close returns.
  return zip_source_function(zip_, callback, userData);
}

Status Archive::Close() {
  if (zip_ == nullptr) return Status::Fail("The archive is closed");
  if (zip_close(zip_) == 0) {
    zip_ = nullptr;
    KeepOwnerAndMode();
    return Status::Ok();
  }
  // The text belongs to the handle, which a failed zip_close leaves open, so it is fetched before
  // Discard frees it.
  Status failure = Status::Fail(zip_strerror(zip_));
  Discard();
  return failure;
}

// libzip's new file is ours, with its own mode: it takes the old file's back, so that an
// archive of another user that root updates stays theirs. Giving a file away needs the
// right to; without it the file stays ours.
void Archive::KeepOwnerAndMode() const {
  struct stat now {};
  if (!replaced_.exists || ::stat(path_.c_str(), &now) != 0) return;
  if (now.st_uid != replaced_.uid || now.st_gid != replaced_.gid)
    (void)::chown(path_.c_str(), replaced_.uid, replaced_.gid);
  if ((now.st_mode & 07777) != replaced_.mode) (void)::chmod(path_.c_str(), replaced_.mode);
}

void Archive::Discard() {
  // Null marks a handle that is closed, discarded or moved away, so a second call, as from the
  // destructor, does nothing.
  if (zip_ != nullptr) zip_discard(zip_);
  zip_ = nullptr;
}

Status Archive::Failure(const std::string& what) const {
  return Status::Fail(what + ": " + zip_strerror(zip_));
}

}  // namespace bakrun::pkzip
