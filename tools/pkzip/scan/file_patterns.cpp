#include "pkzip/scan/file_patterns.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "pkzip/base/parallel_for.h"
#include "pkzip/scan/name_hash.h"
#include "platform/dos_text.h"

namespace fs = std::filesystem;

namespace bakrun::pkzip {
namespace {

struct PatternParts {
  std::string directory;  // full DOS path
  std::string pattern;    // DOS wildcard for the names
};

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

PatternParts SplitPattern(const platform::DosDrives& drives, const std::string& given) {
  std::string full = drives.Absolute(given);
  std::string last = platform::LastComponent(full);
  if (!HasWildcard(last)) {
    auto host = drives.ToHost(full);
    std::error_code ec;
    if (host && fs::is_directory(*host, ec)) return {full, "*.*"};
  }
  std::size_t slash = full.rfind('\\');
  std::string directory = full.substr(0, slash);
  if (directory.size() == 2) directory += '\\';  // "C:" -> "C:\"
  return {directory, last.empty() ? "*.*" : last};
}

// What a scan covered, as the hash of the values given.
class CoverageHash {
 public:
  CoverageHash& Add(std::string_view text) {
    hash_.Bytes(text.data(), text.size());
    return Add(std::uint64_t{text.size()});
  }
  CoverageHash& Add(std::uint64_t value) {
    hash_.Bytes(&value, sizeof(value));
    return *this;
  }
  std::uint64_t Value() const { return hash_.Value(); }

 private:
  Fnv1a hash_;
};

class Scanner {
 public:
  Scanner(const ScanRequest& request, ScanResult& result) : request_(request), result_(result) {}

  // Takes what a listed tree holds, in the order of a scan on one thread: per directory
  // its files and problems in name order, then its subdirectories. Each directory's
  // listing is freed once taken.
  void Take(DirectoryListing& listing, bool& matchedAny, const DirectoryListing* parent = nullptr,
            bool parentSettled = true) {
    const bool settled = Settled(listing, parent, parentSettled);
    std::optional<std::uint32_t> directoryIndex;
    for (const DirectoryListing::Item& item : listing.items) {
      if (item.problem) {
        result_.problems.push_back(std::move(listing.problems[item.index]));
        continue;
      }
      if (!directoryIndex) {
        directoryIndex = static_cast<std::uint32_t>(result_.directories.size());
        AddDirectory(listing.hostPath, listing.dosPath,
                     request_.storePaths ? listing.entryPrefix : std::string(),
                     listing.facts.identity);
      }
      const DirectoryListing::File& file = listing.files[item.index];
      std::optional<std::string> linkTarget;
      if (auto link = listing.linkTargets.find(item.index); link != listing.linkTargets.end())
        linkTarget = std::move(link->second);
      Take(*directoryIndex, listing.Name(file), file.facts, std::move(linkTarget), settled);
    }
    matchedAny |= listing.matched;
    for (auto& subdirectory : listing.subdirectories) {
      Take(*subdirectory, matchedAny, &listing, settled);
      subdirectory.reset();
    }
  }

  // Takes a listed tree as Take does, on `threads` threads, when none of its files is to be
  // stored under the name of another one, of the tree or taken before: the common case.
  // Otherwise it changes nothing and returns false, and Take, which reports such names in
  // order, is left to do it. Needs the room of Reserve.
  bool TakeInParallel(DirectoryListing& top, bool& matchedAny, unsigned threads);

  // Room for `files` more files and `nameBytes` more bytes of names, so that the tables
  // are not grown (and the name table rehashed) file by file.
  void Reserve(std::size_t files, std::size_t nameBytes) {
    result_.files.reserve(result_.files.size() + files);
    result_.names.reserve(result_.names.size() + nameBytes);
    std::size_t slots = std::max<std::size_t>(1024, slots_.size());
    while (slots < (result_.files.size() + files + 1) * 2) slots *= 2;
    if (slots > slots_.size()) Rehash(slots);
  }

  void Report(ExitCode code, std::string message) {
    result_.problems.push_back({code, std::move(message)});
  }

 private:
  bool Before(std::int64_t changedNs) const {
    return request_.settledBeforeNs && changedNs < *request_.settledBeforeNs;
  }

  // A file or directory that arrives by its name (made, renamed, linked) changes itself;
  // what is below a directory moved in does not, which only the directories on its way
  // can show. The file pattern's own directory is bound by its identity (the coverage), so
  // that files coming and going in it, or the old archive copied in and deleted again by
  // a backup job, leave the rest of the tree settled.
  bool Settled(const DirectoryListing& listing, const DirectoryListing* parent,
               bool parentSettled) const {
    if (!parentSettled || !listing.facts.changesTracked) return false;
    if (parent == nullptr) return true;
    return Before(listing.facts.changedNs) &&
           parent->facts.identity.device == listing.facts.identity.device;
  }

  void AddDirectory(const std::string& hostDir, const std::string& dosDir, std::string prefix,
                    FileIdentity identity) {
    auto [it, inserted] =
        prefixClasses_.try_emplace(prefix, static_cast<std::uint32_t>(result_.directories.size()));
    result_.directories.push_back(
        FoundDirectory{hostDir, dosDir, std::move(prefix), it->second, identity});
  }

  std::uint64_t HashOf(const FoundFile& file) const {
    return NameHash(result_.Name(file), result_.DirectoryOf(file).prefixClass);
  }

  bool SameStoredName(const FoundFile& a, const FoundFile& b) const {
    if (result_.DirectoryOf(a).prefixClass != result_.DirectoryOf(b).prefixClass) return false;
    return std::strcmp(result_.Name(a), result_.Name(b)) == 0;
  }

  // Open addressing over file indices: a few bytes a file where a map of names would
  // keep a copy of each.
  void Rehash(std::size_t slots) {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(slots, kEmptySlot);
    for (std::uint32_t index : old) {
      if (index != kEmptySlot) Place(index);
    }
  }
  void Grow() { Rehash(std::max<std::size_t>(1024, slots_.size() * 2)); }

  // The slot of the file stored under the same name as `file`, or the empty slot where
  // `file` would go.
  std::size_t Find(const FoundFile& file) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = HashOf(file) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == kEmptySlot || SameStoredName(result_.files[slots_[slot]], file))
        return slot;
    }
  }

  void Place(std::uint32_t index) { slots_[Find(result_.files[index])] = index; }

  // What the scan keeps of a listed file in a directory of the result, its name at
  // `nameOffset` of the name table.
  FoundFile FoundFileOf(std::uint32_t directory, std::size_t nameOffset, const HostFileFacts& facts,
                        bool symlink, bool directorySettled) const {
    FoundFile file;
    file.directory = directory;
    file.nameOffset = static_cast<std::uint32_t>(nameOffset);
    file.size = facts.size;
    file.mtime = facts.mtime;
    file.inode = facts.identity.inode;
    file.otherDevice = facts.identity.device != result_.directories[directory].identity.device;
    file.permissions = static_cast<std::uint16_t>(facts.permissions);
    file.symlink = symlink;
    file.settled = directorySettled && !file.otherDevice && Before(facts.changedNs);
    return file;
  }

  void Take(std::uint32_t directory, std::string_view name, const HostFileFacts& facts,
            std::optional<std::string> linkTarget, bool directorySettled) {
    const FoundFile file = FoundFileOf(directory, result_.names.size(), facts,
                                       linkTarget.has_value(), directorySettled);
    result_.names.append(name).push_back('\0');
    if ((result_.files.size() + 1) * 2 > slots_.size()) Grow();
    std::size_t slot = Find(file);
    if (slots_[slot] != kEmptySlot) {
      const FoundFile& first = result_.files[slots_[slot]];
      if (result_.IdentityOf(first, slots_[slot]) != facts.identity) {
        Report(kExitBadFilePattern, "Duplicate name " + result_.EntryName(file) + ": " +
                                        result_.DosPath(file) + " is not stored, " +
                                        result_.DosPath(first) + " is");
      }
      result_.names.resize(file.nameOffset);
      return;
    }
    slots_[slot] = static_cast<std::uint32_t>(result_.files.size());
    const auto index = static_cast<std::uint32_t>(result_.files.size());
    if (linkTarget) result_.linkTargets.emplace(index, std::move(*linkTarget));
    if (file.otherDevice) result_.otherDevices.emplace(index, facts.identity.device);
    result_.files.push_back(file);
  }

  // A directory of the tree in the order Take walks it, with what its files become.
  struct TakenDirectory {
    DirectoryListing* listing;
    std::uint32_t directory;  // into the result's directories (when it has files)
    std::uint32_t firstFile;  // the result's index of its first file
    std::size_t firstNameByte;
    bool settled;
  };
  void Order(DirectoryListing& listing, const DirectoryListing* parent, bool parentSettled,
             std::vector<TakenDirectory>& order, std::size_t& files, std::size_t& nameBytes);
  // Puts a file's index into the name table from any thread; false when a file of the
  // same stored name is there.
  bool PlaceNew(std::uint32_t index);

  static constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;
  const ScanRequest& request_;
  ScanResult& result_;
  std::unordered_map<std::string, std::uint32_t> prefixClasses_;
  std::vector<std::uint32_t> slots_;
};

void Scanner::Order(DirectoryListing& listing, const DirectoryListing* parent, bool parentSettled,
                    std::vector<TakenDirectory>& order, std::size_t& files,
                    std::size_t& nameBytes) {
  const bool settled = Settled(listing, parent, parentSettled);
  order.push_back({&listing, 0, static_cast<std::uint32_t>(files), nameBytes, settled});
  files += listing.files.size();
  nameBytes += listing.names.size();
  for (auto& subdirectory : listing.subdirectories)
    Order(*subdirectory, &listing, settled, order, files, nameBytes);
}

bool Scanner::PlaceNew(std::uint32_t index) {
  const FoundFile& file = result_.files[index];
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = HashOf(file) & mask;; slot = (slot + 1) & mask) {
    std::atomic_ref<std::uint32_t> entry(slots_[slot]);
    std::uint32_t present = entry.load(std::memory_order_acquire);
    // Whoever filled the slot wrote its file and name before: they are seen here.
    if (present == kEmptySlot &&
        entry.compare_exchange_strong(present, index, std::memory_order_acq_rel))
      return true;
    if (SameStoredName(result_.files[present], file)) return false;
  }
}

bool Scanner::TakeInParallel(DirectoryListing& top, bool& matchedAny, unsigned threads) {
  std::vector<TakenDirectory> order;
  const std::size_t filesBefore = result_.files.size(), namesBefore = result_.names.size();
  std::size_t files = filesBefore, nameBytes = namesBefore;
  Order(top, nullptr, true, order, files, nameBytes);
  if ((files + 1) * 2 > slots_.size()) return false;  // Take grows the table as it goes

  const std::size_t directoriesBefore = result_.directories.size();
  const auto prefixClassesBefore = prefixClasses_;
  // The directories that have files, in Take's order, and pieces of a few thousand files.
  struct Piece {
    const TakenDirectory* directory;
    std::size_t begin, end;  // into its listing's files
  };
  constexpr std::size_t kFilesTakenTogether = 2048;
  std::vector<Piece> pieces;
  for (TakenDirectory& taken : order) {
    const DirectoryListing& listing = *taken.listing;
    if (listing.files.empty()) continue;
    taken.directory = static_cast<std::uint32_t>(result_.directories.size());
    AddDirectory(listing.hostPath, listing.dosPath,
                 request_.storePaths ? listing.entryPrefix : std::string(), listing.facts.identity);
    for (std::size_t begin = 0; begin < listing.files.size(); begin += kFilesTakenTogether)
      pieces.push_back(
          {&taken, begin, std::min(listing.files.size(), begin + kFilesTakenTogether)});
  }
  result_.files.resize(files);
  result_.names.resize(nameBytes);

  std::atomic<bool> sameName{false};
  std::mutex otherDevicesMutex;
  ForEachIndexInParallel(
      pieces.size(), threads, [] { return 0; },
      [&](int, std::size_t p) {
        const Piece& piece = pieces[p];
        const TakenDirectory& taken = *piece.directory;
        const DirectoryListing& listing = *taken.listing;
        // The piece's names lie together in the listing's table, as they do in the result's.
        const std::size_t from = listing.files[piece.begin].nameOffset;
        const std::size_t to = piece.end < listing.files.size()
                                   ? listing.files[piece.end].nameOffset
                                   : listing.names.size();
        std::memcpy(result_.names.data() + taken.firstNameByte + from, listing.names.data() + from,
                    to - from);
        for (std::size_t i = piece.begin; i < piece.end; ++i) {
          if (sameName.load(std::memory_order_relaxed)) return;
          const HostFileFacts& facts = listing.files[i].facts;
          const auto index = static_cast<std::uint32_t>(taken.firstFile + i);
          const FoundFile& file = result_.files[index] =
              FoundFileOf(taken.directory, taken.firstNameByte + listing.files[i].nameOffset, facts,
                          facts.symlink, taken.settled);
          if (file.otherDevice) {
            std::lock_guard lock(otherDevicesMutex);
            result_.otherDevices.emplace(index, facts.identity.device);
          }
          if (!PlaceNew(index)) sameName.store(true, std::memory_order_relaxed);
        }
      });

  if (sameName.load()) {
    // As it was: Take reports the names in the order a scan meets them.
    std::erase_if(result_.otherDevices,
                  [&](const auto& device) { return device.first >= filesBefore; });
    result_.files.resize(filesBefore);
    result_.names.resize(namesBefore);
    result_.directories.resize(directoriesBefore);
    prefixClasses_ = prefixClassesBefore;
    slots_.assign(slots_.size(), kEmptySlot);
    for (std::uint32_t index = 0; index < filesBefore; ++index) Place(index);
    return false;
  }
  for (const TakenDirectory& taken : order) {
    DirectoryListing& listing = *taken.listing;
    for (Problem& problem : listing.problems) result_.problems.push_back(std::move(problem));
    for (auto& [index, target] : listing.linkTargets)
      result_.linkTargets.emplace(taken.firstFile + index, std::move(target));
    matchedAny |= listing.matched;
  }
  return true;
}

// The special files a listed tree left out.
std::uint64_t SpecialFilesListed(const DirectoryListing& listing) {
  std::uint64_t count = listing.specialFiles;
  for (const auto& subdirectory : listing.subdirectories)
    count += SpecialFilesListed(*subdirectory);
  return count;
}

// The files a listed tree holds, and the bytes of their names with their NULs.
std::pair<std::size_t, std::size_t> CountListed(const DirectoryListing& listing) {
  std::pair<std::size_t, std::size_t> count{listing.files.size(), listing.names.size()};
  for (const auto& subdirectory : listing.subdirectories) {
    auto [files, nameBytes] = CountListed(*subdirectory);
    count.first += files;
    count.second += nameBytes;
  }
  return count;
}

}  // namespace

std::string ScanResult::EntryName(const FoundFile& file) const {
  return DirectoryOf(file).entryPrefix + Name(file);
}

std::string ScanResult::HostPath(const FoundFile& file) const {
  return JoinHostPath(DirectoryOf(file).hostPath, Name(file));
}

std::string ScanResult::DosPath(const FoundFile& file) const {
  return platform::JoinDos(DirectoryOf(file).dosPath, Name(file));
}

ScanResult ExpandFilePatterns(const platform::DosDrives& drives, const ScanRequest& request) {
  ScanResult result;
  Scanner scanner(request, result);
  CoverageHash coverage;
  coverage.Add(std::uint64_t{request.storePaths}).Add(std::uint64_t{request.recurse});
  std::vector<std::string> patterns = request.filePatterns;
  if (patterns.empty()) patterns.push_back("*.*");
  for (const std::string& given : patterns) {
    PatternParts parts = SplitPattern(drives, given);
    auto hostDir = drives.ToHost(parts.directory);
    std::error_code ec;
    if (!hostDir) {
      scanner.Report(kExitBadFilePattern, hostDir.error());
      continue;
    }
    if (!fs::is_directory(*hostDir, ec)) {
      scanner.Report(kExitBadFilePattern, "Path not found: " + parts.directory);
      continue;
    }
    bool matchedAny = false;
    const unsigned threads = UsableProcessors();
    ListingRequest listing;
    listing.pattern = parts.pattern;
    listing.recurse = request.recurse;
    listing.archive = request.archive;
    listing.threads = threads;
    auto tree = ListTree(hostDir->native(), parts.directory, listing);
    coverage.Add(parts.directory).Add(parts.pattern).Add(hostDir->native());
    coverage.Add(tree->facts.identity.device).Add(tree->facts.identity.inode);
    coverage.Add(tree->facts.fileSystemId);
    result.specialFiles += SpecialFilesListed(*tree);
    auto [files, nameBytes] = CountListed(*tree);
    scanner.Reserve(files, nameBytes);
    if (files < request.filesTakenInParallel || !scanner.TakeInParallel(*tree, matchedAny, threads))
      scanner.Take(*tree, matchedAny);
    if (!matchedAny) {
      scanner.Report(kExitNothingToDo,
                     "No files found for " + platform::JoinDos(parts.directory, parts.pattern));
    }
  }
  result.coverage = coverage.Value();
  // Sized for every file listed, duplicates and several patterns included; the run keeps
  // them to its end.
  result.names.shrink_to_fit();
  result.files.shrink_to_fit();
  return result;
}

}  // namespace bakrun::pkzip
