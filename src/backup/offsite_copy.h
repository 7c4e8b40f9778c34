#pragma once
// The off-site copy: after a good job the archive and the versions kept of it go to a
// destination through rclone, any path rclone takes ("remote:path" of the user's rclone
// configuration, or of rclone.conf in the program directory when that file exists) or a
// host directory such as a mounted USB disk. rclone runs as a program with a list of
// arguments; Bakrun has no network code of its own. The destination holds
//
//   DEST/notes.zip                                 the archive
//   DEST/versions/notes.2026-12-30_040506.zip      the same old versions as kept here
//
// Each file goes under a temporary name (NAME.partial) first, is checked there against
// the local file (its size, and a hash where the destination has one), and only then is
// renamed to its own name: a broken transfer never leaves a half file under an archive's
// name. (rclone itself writes in place on local and SFTP destinations.) The local files
// are only ever read.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/archive_versions.h"
#include "backup/rclone_listing.h"
#include "platform/dos_files.h"

namespace bakrun::backup {

inline constexpr const char* kRcloneProgram = "rclone";
inline constexpr const char* kRcloneConfigName = "rclone.conf";
inline constexpr const char* kPartialSuffix = ".partial";
inline constexpr const char* kRcloneMissing = "rclone is not installed";

// What one run of rclone gave.
struct RcloneRun {
  bool started = false;
  bool stopped = false;  // the program ended while rclone ran, and stopped it
  std::optional<int> exitStatus;
  std::string out;
  std::string err;
};
// Runs rclone with these arguments and returns once it has ended.
using RunRclone = std::function<RcloneRun(const std::vector<std::string>& arguments)>;

// The destination as rclone takes it, from what the user typed: "remote:path" as it is,
// a host directory ("/media/usb/bakrun") as it is, a DOS path ("D:\bakrun") through the
// drive table. Refused, with the reason: a relative path (its meaning would hang on the
// directory rclone runs in); a text that starts with "-" (an option to rclone); a
// connection string holding a password, key or token (":sftp,pass=...:"), which would
// stand on a command line and in rclone's messages: secrets belong in rclone.conf.
platform::Result<std::string> RcloneDestination(const std::string& typed,
                                                const platform::DosDrives& drives);

// The options every run of rclone starts with: the configuration file (a host path;
// none for rclone's own default), no question ever asked (a locked configuration fails
// instead of waiting for a password), and time-outs and retries that make a server that
// is gone or hangs fail each run within a minute.
std::vector<std::string> RcloneOptions(const std::string& configFile);

// "remote:dir" and "versions/x.zip" give "remote:dir/versions/x.zip".
std::string RemoteJoin(const std::string& destination, const std::string& relative);

// rclone's own words for a failed run: its last "Failed to" line (else its last error
// line, else its last line) without the time and the level; for a run that could not
// start or gave nothing, a sentence of ours.
std::string RcloneFailure(const RcloneRun& run);

// The run log's detail of a good copy: "off-site copy to backup:bakrun: notes.zip and 2
// old versions, checked by md5", and the reason of a failed one, for the log, the end
// of the run's message and standard error: "the off-site copy to backup:bakrun failed:
// WHY".
std::string OffsiteDetail(const std::string& destination, const std::string& archiveFileName,
                          std::size_t versions, const std::string& checkedBy);
std::string OffsiteFailure(const std::string& destination, const std::string& reason);

class OffsiteCopy {
 public:
  // `destination` as RcloneDestination gives it (a plain directory of this machine when
  // it starts with "/").
  OffsiteCopy(const platform::DosFiles& files, std::string destination,
              std::vector<std::string> options, RunRclone run);

  struct Sent {
    std::size_t versions = 0;  // old versions at the destination after the copy
    std::string checkedBy;     // "md5", ... or "size" where the destination has no hash
  };
  // Sends the archive (a DOS path; `archiveFileName` its name, "notes.zip") and the
  // versions kept of it (newest first, in the program directory's "versions"), and takes
  // away the destination's other versions of that archive, so that both places hold the
  // same set. The destination's present archive becomes the newest version there by a
  // rename when it is that version, rather than being sent again.
  platform::Result<Sent> SendArchive(const std::string& archive, const std::string& archiveFileName,
                                     const std::string& programDirectory,
                                     const std::vector<ArchiveVersion>& versions);

  // The files of a folder of the destination ("" for its top, "versions"); a folder that
  // does not exist holds none.
  platform::Result<std::vector<RemoteEntry>> ListFiles(const std::string& folder);

  // Fetches DEST/relative into the DOS path `local`, through `local`.partial, checked
  // before it takes the name; a file already under that name is replaced only then.
  platform::Status Fetch(const std::string& relative, const std::string& local);

 private:
  platform::Result<RcloneRun> Run(std::vector<std::string> arguments);
  // The destination's facts of a file there; none when it is not there.
  platform::Result<std::optional<RemoteEntry>> Stat(const std::string& remote, bool withHashes);
  // The hash of one type of a local file (a host path).
  platform::Result<std::string> LocalHash(const std::string& hostPath, const std::string& type);
  // Checks the destination's file against the local one; gives what it checked by.
  platform::Result<std::string> Check(const std::string& remote, const std::string& local);
  // Copies a local file (DOS path) to DEST/relative, through relative.partial.
  platform::Result<std::string> Send(const std::string& local, const std::string& relative);

  const platform::DosFiles& files_;
  std::string destination_;
  std::vector<std::string> options_;
  RunRclone run_;
  bool hostDirectory_;
};

}  // namespace bakrun::backup
