/*
 * Drives rclone to keep a second copy of an archive and its old versions, and to bring files back
 * from there. The free functions turn typed text into a destination, build the fixed options and
 * boil a failed run down to one sentence; the class puts those options before each command it
 * hands to the injected runner. Files travel both ways by the same path: copied whole under a
 * partial name, compared with the source by size and, where possible, by hash, then renamed. The
 * order matters, since the rename is what makes a file count as present.
 */
#include "backup/offsite_copy.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/dos_text.h"

namespace bakrun::backup {
namespace {

using platform::Result;
using platform::Status;

// rclone's exit statuses for a directory or a file that is not there.
constexpr int kDirectoryNotFound = 3;
constexpr int kFileNotFound = 4;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Matches the listed words anywhere in the lower-cased name, but a plain "key" only at its end:
// "api_key" counts as a secret, while "key_file", which names a file, does not.
bool IsSecretParameter(const std::string& key) {
  const std::string k = Lower(key);
  for (const char* word : {"pass", "secret", "token", "key_pem", "credential"}) {
    if (k.find(word) != std::string::npos) return true;
  }
  return k.size() >= 3 && k.compare(k.size() - 3, 3, "key") == 0;
}

// A connection string's parameters: "name,key=value,key2=value2" (values may be quoted).
bool HoldsSecret(const std::string& remote) {
  std::size_t comma = remote.find(',');
  while (comma != std::string::npos) {
    const std::size_t next = remote.find(',', comma + 1);
    // For the last parameter `next` is npos, so the piece runs to the end of the text and the
    // assignment below ends the loop. With "backup,pass=x" the comma is at 6, the piece is
    // "pass=x" and the key tested is "pass".
    const std::string parameter =
        remote.substr(comma + 1, next == std::string::npos ? next : next - comma - 1);
    if (IsSecretParameter(parameter.substr(0, parameter.find('=')))) return true;
    comma = next;
  }
  return false;
}

// A line of rclone's log without its "2027/01/03 20:18:45 " time and "ERROR : " level.
std::string WithoutTimeAndLevel(std::string line) {
  // The length test comes first, as it makes the fixed positions valid to read. The date, the time
  // and their two spaces take 10 + 1 + 8 + 1 = 20 characters; a line without these marks keeps its
  // whole text.
  if (line.size() > 20 && line[4] == '/' && line[7] == '/' && line[10] == ' ' && line[13] == ':') {
    line.erase(0, 20);
  }
  for (const char* level : {"ERROR : ", "NOTICE: ", "CRITICAL: "}) {
    if (line.rfind(level, 0) == 0) line.erase(0, std::string(level).size());
  }
  return line;
}

}  // namespace

// Trims spaces and tabs, then tries the forms in a fixed order: host directory, DOS path, remote.
// The DOS test must come before the remote test, because "D:\bakrun" also holds a colon and would
// pass as a remote named "D".
Result<std::string> RcloneDestination(const std::string& typed, const platform::DosDrives& drives) {
  const std::size_t first = typed.find_first_not_of(" \t");
  if (first == std::string::npos) return Status::Fail("no off-site destination is set");
  const std::string text = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
  if (text[0] == '-') {
    return Status::Fail("the destination " + text +
                        " starts with \"-\", which rclone would take as an option");
  }
  if (text[0] == '/') return text;
  // A DOS path of a drive in the drive table: "D:\bakrun", or a drive's root "D:".
  const char drive = platform::NormalizeDriveLetter(text[0]);
  // Only "D:" or "D:\..." counts as a DOS path. "d:music", or a letter the drive table does not
  // hold, falls through to the remote test below, so a remote with a one-letter name stays usable.
  if (drive != 0 && text.size() >= 2 && text[1] == ':' && (text.size() == 2 || text[2] == '\\')) {
    const std::vector<char> letters = drives.DriveLetters();
    if (std::find(letters.begin(), letters.end(), drive) != letters.end()) {
      // A bare "D:" gets its backslash here, so that the drive's root is what gets translated.
      auto host = drives.ToHost(text.size() == 2 ? text + "\\" : text);
      if (!host) return host.status();
      return host->string();
    }
  }
  // A connection string begins with a colon of its own, so the search starts after it. For
  // ":sftp,host=nas:dir" it finds the colon at 14 and the check below sees ":sftp,host=nas"; a
  // search from 0 would stop at once and leave the check nothing to look at.
  const std::size_t colon = text.find(':', text[0] == ':' ? 1 : 0);
  if (colon == std::string::npos) {
    return Status::Fail("the destination " + text +
                        " is neither an rclone remote (remote:path) nor a full directory "
                        "(/media/usb/bakrun)");
  }
  if (HoldsSecret(text.substr(0, colon))) {
    return Status::Fail(
        "the destination holds a password or key: keep it in rclone.conf (rclone config) "
        "and name the remote");
  }
  return text;
}

std::vector<std::string> RcloneOptions(const std::string& configFile) {
  std::vector<std::string> options;
  if (!configFile.empty()) options = {"--config", configFile};
  // A connection that cannot be made fails in 15 s; one that stops moving data fails
  // 30 s later (rclone notices twice on an upload, so at most a minute); a failed
  // operation is not tried again, so that a dead server ends the copy within two minutes.
  for (const char* option : {"--ask-password=false", "--contimeout=15s", "--timeout=30s",
                             "--retries=1", "--low-level-retries=1", "--log-level=ERROR"}) {
    options.emplace_back(option);
  }
  return options;
}

// No slash is added after a colon: "remote:" and "x.zip" must give "remote:x.zip", since
// "remote:/x.zip" can mean another place on some remotes.
std::string RemoteJoin(const std::string& destination, const std::string& relative) {
  if (relative.empty()) return destination;
  if (destination.empty() || destination.back() == ':' || destination.back() == '/') {
    return destination + relative;
  }
  return destination + "/" + relative;
}

// Expects a run that went wrong. The two early returns come first because such a run may have left
// no error text, or text that does not tell the real reason.
std::string RcloneFailure(const RcloneRun& run) {
  if (!run.started) return kRcloneMissing;
  if (run.stopped) return "stopped, as the program ended while rclone ran";
  std::vector<std::string> lines = platform::SplitLines(run.err);
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& line) {
                               return line.find_first_not_of(" \t") == std::string::npos;
                             }),
              lines.end());
  // Searches from the end, so the latest matching line wins. The predicate sees the raw line,
  // which is why the "Failed to" test strips the line itself while the "ERROR" test can still find
  // the level.
  auto last = [&](auto&& wanted) -> std::optional<std::string> {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (wanted(*it)) return WithoutTimeAndLevel(*it);
    }
    return std::nullopt;
  };
  std::optional<std::string> words = last(
      [](const std::string& line) { return WithoutTimeAndLevel(line).rfind("Failed to", 0) == 0; });
  if (!words)
    words = last([](const std::string& line) { return line.find("ERROR") != std::string::npos; });
  if (!words) words = last([](const std::string&) { return true; });
  constexpr std::size_t kLongest = 400;
  // A line that held nothing but its time and level is empty once stripped; it then falls through
  // to the exit status, so the reason is never an empty text.
  if (words && !words->empty())
    return words->size() > kLongest ? words->substr(0, kLongest) + "..." : *words;
  return "rclone ended with status " +
         (run.exitStatus ? std::to_string(*run.exitStatus) : std::string("unknown"));
}

std::string OffsiteDetail(const std::string& destination, const std::string& archiveFileName,
                          std::size_t versions, const std::string& checkedBy) {
  std::string detail = "off-site copy to " + destination + ": " + archiveFileName;
  if (versions == 1) detail += " and 1 old version";
  if (versions > 1) detail += " and " + std::to_string(versions) + " old versions";
  return detail + ", checked by " + checkedBy;
}

std::string OffsiteFailure(const std::string& destination, const std::string& reason) {
  return "the off-site copy to " + destination + " failed: " + reason;
}

// The parameter has been moved from by the time the last member is set, so that member reads
// destination_, which works because destination_ is declared before it. `files` is kept as a
// reference and must outlive this object.
OffsiteCopy::OffsiteCopy(const platform::DosFiles& files, std::string destination,
                         std::vector<std::string> options, RunRclone run)
    : files_(files),
      destination_(std::move(destination)),
      options_(std::move(options)),
      run_(std::move(run)),
      hostDirectory_(!destination_.empty() && destination_[0] == '/') {}

// Success here means only that rclone ran to its end and gave an exit status, which may be
// nonzero. Callers can therefore dereference exitStatus freely, but each must test its value, as
// some statuses are an answer and not an error.
Result<RcloneRun> OffsiteCopy::Run(std::vector<std::string> arguments) {
  std::vector<std::string> all = options_;
  all.insert(all.end(), arguments.begin(), arguments.end());
  RcloneRun run = run_(all);
  if (!run.started || run.stopped || !run.exitStatus) return Status::Fail(RcloneFailure(run));
  return run;
}

// Three outcomes must be kept apart: a failed Result when rclone could not tell, an empty optional
// when it says the file is not there, and an entry otherwise. Without hashes the first pass of the
// loop always returns; the second pass runs only when hashes are wanted, MD5 came back missing or
// empty, and the destination is not a host directory.
Result<std::optional<RemoteEntry>> OffsiteCopy::Stat(const std::string& remote, bool withHashes) {
  // MD5 first, which most destinations have: every other kind is one more read of the
  // whole file there. Only a destination without it is asked for all it has.
  for (const char* hashes : {"md5", "all"}) {
    std::vector<std::string> arguments{"lsjson", "--stat"};
    if (withHashes && std::string(hashes) == "md5") {
      arguments.insert(arguments.end(), {"--hash-type", "md5"});
    } else if (withHashes) {
      arguments.emplace_back("--hash");
    }
    arguments.insert(arguments.end(), {"--", remote});
    auto run = Run(std::move(arguments));
    if (!run) return run.status();
    // Tested before the general failure below, as a missing file is a normal answer here:
    // SendArchive meets it when the destination does not hold the archive yet.
    if (*run->exitStatus == kDirectoryNotFound || *run->exitStatus == kFileNotFound) {
      return std::optional<RemoteEntry>();
    }
    if (*run->exitStatus != 0) return Status::Fail(RcloneFailure(*run));
    auto entries = ParseRcloneListing(run->out);
    if (!entries || entries->size() != 1 || (*entries)[0].isDirectory) {
      return Status::Fail("rclone gave no facts of " + remote);
    }
    const RemoteEntry& entry = (*entries)[0];
    const bool hasMd5 = entry.hashes.count("md5") && !entry.hashes.at("md5").empty();
    // A plain directory of this machine has MD5 always: never every other kind.
    if (!withHashes || hasMd5 || hostDirectory_ || std::string(hashes) == "all") {
      return std::optional<RemoteEntry>(entry);
    }
  }
  return Status::Fail("rclone gave no facts of " + remote);
}

Result<std::string> OffsiteCopy::LocalHash(const std::string& hostPath, const std::string& type) {
  auto run = Run({"lsjson", "--stat", "--hash-type", type, "--", hostPath});
  if (!run) return run.status();
  if (*run->exitStatus != 0) return Status::Fail(RcloneFailure(*run));
  auto entries = ParseRcloneListing(run->out);
  if (!entries || entries->size() != 1 || !(*entries)[0].hashes.count(type)) {
    return Status::Fail("rclone gave no " + type + " hash of " + hostPath);
  }
  return (*entries)[0].hashes.at(type);
}

// Compares from cheap to dear: existence and size come from a single listing, and the local file
// is read for its hash only when the sizes agree. The result names the hash type used, or "size"
// when the destination gave no hash that is not empty.
Result<std::string> OffsiteCopy::Check(const std::string& remote, const std::string& local) {
  auto host = files_.Drives().ToHost(local);
  if (!host) return host.status();
  auto size = files_.FileLength(local);
  if (!size) return size.status();
  auto there = Stat(remote, true);
  if (!there) return there.status();
  if (!*there) return Status::Fail("the copy " + remote + " is not there after the transfer");
  const RemoteEntry& entry = **there;
  if (!entry.sizeKnown || entry.size != *size) {
    return Status::Fail("the copy " + remote + " has " +
                        (entry.sizeKnown ? std::to_string(entry.size) : std::string("unknown")) +
                        " bytes where " + local + " has " + std::to_string(*size));
  }
  // The hash both sides know: MD5 or SHA-1 where the destination has them, else the
  // first it gives (the local file system computes every kind).
  std::string type;
  for (const char* preferred : {"md5", "sha1"}) {
    if (entry.hashes.count(preferred) && !entry.hashes.at(preferred).empty()) {
      type = preferred;
      break;
    }
  }
  if (type.empty()) {
    for (const auto& [kind, value] : entry.hashes) {
      if (!value.empty()) {
        type = kind;
        break;
      }
    }
  }
  if (type.empty()) return std::string("size");
  auto hash = LocalHash(host->string(), type);
  if (!hash) return hash.status();
  // Plain text comparison is enough, because the listing reader turns every hash into lower case
  // on both sides.
  if (*hash != entry.hashes.at(type)) {
    return Status::Fail("the copy " + remote + " differs from " + local + " (" + type + ")");
  }
  return type;
}

// Returns what the check went by, for the run's log. The check runs on the partial name, so a copy
// that fails it never replaces the file under the final name.
Result<std::string> OffsiteCopy::Send(const std::string& local, const std::string& relative) {
  auto host = files_.Drives().ToHost(local);
  if (!host) return host.status();
  const std::string target = RemoteJoin(destination_, relative);
  const std::string partial = target + kPartialSuffix;
  // Sent whole every time: a partial file left by a broken transfer may have the size
  // and the time of the archive.
  auto copied = Run({"copyto", "--ignore-times", "--", host->string(), partial});
  if (!copied) return copied.status();
  if (*copied->exitStatus != 0) return Status::Fail(RcloneFailure(*copied));
  auto checked = Check(partial, local);
  if (!checked) return checked.status();
  auto moved = Run({"moveto", "--", partial, target});
  if (!moved) return moved.status();
  if (*moved->exitStatus != 0) return Status::Fail(RcloneFailure(*moved));
  return checked;
}

Result<std::vector<RemoteEntry>> OffsiteCopy::ListFiles(const std::string& folder) {
  auto run = Run({"lsjson", "--files-only", "--", RemoteJoin(destination_, folder)});
  if (!run) return run.status();
  // A destination that has never received a version has no such folder yet; an empty list lets the
  // first copy go ahead instead of failing.
  if (*run->exitStatus == kDirectoryNotFound) return std::vector<RemoteEntry>();
  if (*run->exitStatus != 0) return Status::Fail(RcloneFailure(*run));
  auto entries = ParseRcloneListing(run->out);
  if (!entries)
    return Status::Fail("rclone gave no listing of " + RemoteJoin(destination_, folder));
  return *entries;
}

// The steps depend on their order. The old archive is renamed before the new one is sent, because
// sending overwrites it; surplus versions are deleted last, so a failure on the way returns before
// anything has been removed.
Result<OffsiteCopy::Sent> OffsiteCopy::SendArchive(const std::string& archive,
                                                   const std::string& archiveFileName,
                                                   const std::string& programDirectory,
                                                   const std::vector<ArchiveVersion>& versions) {
  const std::string folder = VersionsDirectory(programDirectory);
  const std::string remoteFolder = std::string(kVersionsDirectoryName) + "/";
  auto listed = ListFiles(kVersionsDirectoryName);
  if (!listed) return listed.status();
  std::set<std::string> there;
  for (const RemoteEntry& entry : *listed) there.insert(entry.name);

  if (!versions.empty() && !there.count(versions.front().fileName)) {
    // As a rule the destination's archive is the version just kept here: renamed there,
    // it need not travel again. It is checked like a copy before it is renamed.
    const std::string newest = platform::JoinDos(folder, versions.front().fileName);
    const std::string current = RemoteJoin(destination_, archiveFileName);
    auto present = Stat(current, false);
    if (!present) return present.status();
    auto size = files_.FileLength(newest);
    // The cheap size test spares a hash run when the files plainly differ. A failed Check is no
    // error here: the destination's archive is then simply some other file, and the version is
    // sent from the local copy in the loop below.
    if (*present && size && (*present)->size == *size && Check(current, newest)) {
      auto moved = Run({"moveto", "--", current,
                        RemoteJoin(destination_, remoteFolder + versions.front().fileName)});
      if (!moved) return moved.status();
      if (*moved->exitStatus != 0) return Status::Fail(RcloneFailure(*moved));
      // Recorded so that the loop below does not send the version that was just renamed into
      // place.
      there.insert(versions.front().fileName);
    }
  }

  Sent sent;
  auto checked = Send(archive, archiveFileName);
  if (!checked) return checked.status();
  sent.checkedBy = *checked;

  std::set<std::string> kept;
  for (const ArchiveVersion& version : versions) {
    kept.insert(version.fileName);
    // Presence goes by name alone: a version already listed is neither sent nor checked again.
    if (there.count(version.fileName)) continue;
    auto sentVersion =
        Send(platform::JoinDos(folder, version.fileName), remoteFolder + version.fileName);
    if (!sentVersion) return sentVersion.status();
  }
  for (const std::string& name : there) {
    // The folder may hold versions of other archives too. A name that does not parse as a version
    // of this archive is left alone, so only this archive's surplus versions are deleted.
    if (kept.count(name) || !ParseVersionName(name, archiveFileName)) continue;
    auto removed = Run({"deletefile", "--", RemoteJoin(destination_, remoteFolder + name)});
    if (!removed) return removed.status();
    if (*removed->exitStatus != 0) return Status::Fail(RcloneFailure(*removed));
  }
  // Every version in the list is at the destination by now, sent, renamed or found there, so its
  // length is the count there.
  sent.versions = versions.size();
  return sent;
}

// The partial file lies beside `local`, so the last step is a rename and not another copy. Until
// then a file already called `local` stays untouched, whatever goes wrong in the transfer or the
// check.
Status OffsiteCopy::Fetch(const std::string& relative, const std::string& local) {
  const std::string partial = local + kPartialSuffix;
  auto host = files_.Drives().ToHost(partial);
  if (!host) return host.status();
  const std::string remote = RemoteJoin(destination_, relative);
  auto copied = Run({"copyto", "--ignore-times", "--", remote, host->string()});
  if (!copied) return copied.status();
  if (*copied->exitStatus != 0) {
    // rclone may fail before it writes anything, hence the test for the file. The delete's own
    // result is dropped so that the caller gets rclone's reason.
    if (files_.Exists(partial)) (void)files_.Delete(partial);
    return Status::Fail(RcloneFailure(*copied));
  }
  // Check takes the destination's file first and the local one second, the same as after sending,
  // so one routine serves both directions.
  if (auto checked = Check(remote, partial); !checked) {
    (void)files_.Delete(partial);
    return checked.status();
  }
  return files_.Rename(partial, local);
}

}  // namespace bakrun::backup
