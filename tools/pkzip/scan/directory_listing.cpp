#include "pkzip/scan/directory_listing.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "pkzip/base/parallel_for.h"
#include "platform/dos_text.h"

namespace bakrun::pkzip {
std::string JoinHostPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

namespace {

void Note(DirectoryListing& listing, ExitCode code, std::string message) {
  listing.items.push_back({true, static_cast<std::uint32_t>(listing.problems.size())});
  listing.problems.push_back({code, std::move(message)});
}

// The directory itself could not be listed, for the reason given.
void NoteUnlisted(DirectoryListing& listing, const std::string& why) {
  Note(listing, kExitCannotOpenFile, "Can't read directory " + listing.dosPath + ": " + why);
}

void NoteBackslash(DirectoryListing& listing, std::string_view name) {
  Note(listing, kExitCannotOpenFile,
       "Can't add " + JoinHostPath(listing.hostPath, name) + " in " + listing.dosPath +
           ": its name holds a backslash, which DOS takes for a path");
}

// What one stat of a name gave: its facts, or the reason it failed (errno of the thread
// that examined it), and whether the listing's pattern takes the name.
struct Examined {
  std::optional<HostFileFacts> facts;
  int error = 0;
  bool matches = false;
};

// A directory's name, with its index among the names as the directory gave them.
struct OrderedName {
  std::string_view name;
  std::uint32_t index;
};

bool ByName(const OrderedName& a, const OrderedName& b) {
  return a.name < b.name;
}

// A directory's names in the order it gave them, a chunk at a time. Each chunk is enough
// work (a few hundred stats) that handing it to another thread costs nothing in
// comparison, and small enough that the reader never waits long for the last one.
struct NameChunk {
  static constexpr std::size_t kNames = 256;
  std::uint32_t first = 0;            // the index of its first name in the directory
  std::string text;                   // the names, each ended by a NUL
  std::vector<std::uint32_t> starts;  // of each name in text
  std::vector<Examined> results;
  // Its names in byte order, sorted where it is examined: a wide directory's are sorted
  // on every thread while its names are still being read, and only merged at the end.
  std::vector<OrderedName> sorted;

  std::size_t Count() const { return starts.size(); }
  const char* Name(std::size_t i) const { return text.c_str() + starts[i]; }
  std::string_view View(std::size_t i) const {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size() - 1;
    return {text.data() + starts[i], end - starts[i]};
  }
};

class DirectoryExamination;

// Whichever thread is free takes the next piece: a directory to list, or a chunk of a wide
// directory's names to examine.
struct Task {
  DirectoryListing* listing = nullptr;
  const DirectoryListing* parent = nullptr;  // of the listing, already listed
  DirectoryExamination* examination = nullptr;
  NameChunk* chunk = nullptr;
};

class TreeLister {
 public:
  TreeLister(const ListingRequest& request, unsigned threads, DirectoryListing& top)
      : request_(request), threads_(threads), waiting_{Task{&top}} {}

  void Work();

 private:
  friend class DirectoryExamination;
  void List(DirectoryListing& listing, const DirectoryListing* parent);

  const ListingRequest& request_;
  const unsigned threads_;  // listing the tree
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Task> waiting_;
  std::size_t unfinished_ = 1;  // directories queued or being listed
};

// The names of one directory, examined as they are read. Once the directory proves wide
// (kNamesExaminedInParallel names), each chunk read is offered to the listing's idle
// threads while the reading goes on, so that its stats take no longer than the reading
// itself; the thread reading examines what nobody took. A narrow directory is examined by
// the thread that reads it, once read.
class DirectoryExamination {
 public:
  DirectoryExamination(TreeLister& lister, const HostDirectory& directory)
      : lister_(lister), directory_(directory) {}

  void Add(std::string_view name) {
    if (chunks_.empty() || chunks_.back()->Count() == NameChunk::kNames) {
      Offer();
      chunks_.push_back(std::make_unique<NameChunk>());
      chunks_.back()->first = static_cast<std::uint32_t>((chunks_.size() - 1) * NameChunk::kNames);
      chunks_.back()->starts.reserve(NameChunk::kNames);
    }
    NameChunk& chunk = *chunks_.back();
    chunk.starts.push_back(static_cast<std::uint32_t>(chunk.text.size()));
    chunk.text.append(name).push_back('\0');
    textBytes_ += name.size() + 1;
  }

  // Every name examined: by this thread, unless another has taken its chunk.
  void Finish() {
    std::vector<NameChunk*> left;
    if (offered_ > 0) {
      std::lock_guard lock(lister_.mutex_);
      // Chunks nobody took are withdrawn; those taken end with their examination.
      std::erase_if(lister_.waiting_, [&](const Task& task) {
        if (task.examination != this) return false;
        left.push_back(task.chunk);
        return true;
      });
    }
    for (std::size_t i = offered_; i < chunks_.size(); ++i) left.push_back(chunks_[i].get());
    if (lister_.threads_ < 2 && lister_.request_.threads >= 2 &&
        Count() >= kNamesExaminedInParallel) {
      // Only this directory is listed (no -r): no other thread of the listing runs.
      ForEachIndexInParallel(
          left.size(), lister_.request_.threads, [] { return 0; },
          [&](int, std::size_t i) { Examine(*left[i]); });
    } else {
      for (NameChunk* chunk : left) Examine(*chunk);
    }
    if (offered_ > 0) {
      std::unique_lock lock(lister_.mutex_);
      done_.wait(lock, [&] { return helping_ == 0; });
    }
  }

  void Examine(NameChunk& chunk) const {
    chunk.results.resize(chunk.Count());
    chunk.sorted.resize(chunk.Count());
    for (std::size_t i = 0; i < chunk.Count(); ++i) {
      const char* name = chunk.Name(i);
      Examined& result = chunk.results[i];
      result.facts = directory_.Examine(name);
      if (!result.facts) {
        result.error = errno;
      } else if (!result.facts->directory) {
        result.matches = platform::MatchesDosPattern(lister_.request_.pattern, name);
      }
      chunk.sorted[i] = {chunk.View(i), chunk.first + static_cast<std::uint32_t>(i)};
    }
    std::sort(chunk.sorted.begin(), chunk.sorted.end(), ByName);
  }

  const std::vector<std::unique_ptr<NameChunk>>& Chunks() const { return chunks_; }

  // By a helper, under the lister's mutex, around the examination of a chunk it took.
  void Enter() { ++helping_; }
  void Leave() {
    if (--helping_ == 0) done_.notify_one();
  }

  std::size_t Count() const {
    return chunks_.empty() ? 0 : (chunks_.size() - 1) * NameChunk::kNames + chunks_.back()->Count();
  }
  std::size_t TextBytes() const { return textBytes_; }  // of every name with its NUL
  std::string_view Name(std::size_t i) const {
    return chunks_[i / NameChunk::kNames]->View(i % NameChunk::kNames);
  }
  const char* CName(std::size_t i) const {
    return chunks_[i / NameChunk::kNames]->Name(i % NameChunk::kNames);
  }
  bool AllFailedWith(int error) const {
    for (const auto& chunk : chunks_) {
      for (const Examined& result : chunk->results) {
        if (result.facts || result.error != error) return false;
      }
    }
    return true;
  }
  const Examined& Result(std::size_t i) const {
    return chunks_[i / NameChunk::kNames]->results[i % NameChunk::kNames];
  }

 private:
  // Offers the full chunks not yet offered, once the directory proves wide.
  void Offer() {
    if (lister_.threads_ < 2 || chunks_.size() * NameChunk::kNames < kNamesExaminedInParallel)
      return;
    std::lock_guard lock(lister_.mutex_);
    for (; offered_ < chunks_.size(); ++offered_) {
      // Ahead of the directories: whichever thread is idle joins in.
      lister_.waiting_.push_front({nullptr, nullptr, this, chunks_[offered_].get()});
      lister_.queued_.notify_one();
    }
  }

  TreeLister& lister_;
  const HostDirectory& directory_;
  std::vector<std::unique_ptr<NameChunk>> chunks_;
  std::size_t textBytes_ = 0;
  std::size_t offered_ = 0;  // chunks_[0, offered_) went into the lister's queue
  unsigned helping_ = 0;     // threads examining one of its chunks, under the lister's mutex
  std::condition_variable done_;
};

// A directory's names in byte order: its chunks' sorted runs, merged two by two. On a
// directory of 17,670 names that share long beginnings one sort of them all took 3.5 ms on
// the thread that read them, while the others waited.
std::vector<OrderedName> NameOrder(const DirectoryExamination& examination) {
  std::vector<OrderedName> order;
  order.reserve(examination.Count());
  for (const auto& chunk : examination.Chunks())
    order.insert(order.end(), chunk->sorted.begin(), chunk->sorted.end());
  if (order.size() <= NameChunk::kNames) return order;
  std::vector<OrderedName> merged(order.size());
  for (std::size_t run = NameChunk::kNames; run < order.size(); run *= 2) {
    for (std::size_t begin = 0; begin < order.size(); begin += 2 * run) {
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(begin);
      const auto middle =
          order.begin() + static_cast<std::ptrdiff_t>(std::min(order.size(), begin + run));
      const auto last =
          order.begin() + static_cast<std::ptrdiff_t>(std::min(order.size(), begin + 2 * run));
      std::merge(first, middle, middle, last, merged.begin() + static_cast<std::ptrdiff_t>(begin),
                 ByName);
    }
    order.swap(merged);
  }
  return order;
}

void TreeLister::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return !waiting_.empty() || unfinished_ == 0; });
    if (waiting_.empty()) return;
    const Task task = waiting_.front();
    waiting_.pop_front();
    if (task.examination) {
      // Under the lock: once it sees none examining, the directory's reader may end it.
      task.examination->Enter();
      lock.unlock();
      task.examination->Examine(*task.chunk);
      lock.lock();
      task.examination->Leave();
      continue;
    }
    DirectoryListing* listing = task.listing;
    lock.unlock();
    List(*listing, task.parent);
    lock.lock();
    for (auto& child : listing->subdirectories) waiting_.push_back({child.get(), listing});
    unfinished_ += listing->subdirectories.size();
    --unfinished_;
    if (unfinished_ == 0 || listing->subdirectories.size() > 1)
      queued_.notify_all();
    else if (!listing->subdirectories.empty())
      queued_.notify_one();
  }
}

// Fills in one directory; its subdirectories are made, still to be listed.
void TreeLister::List(DirectoryListing& listing, const DirectoryListing* parent) {
  const ListingRequest& request = request_;
  if (request.beforeOpening) request.beforeOpening(listing.hostPath);
  auto directory = HostDirectory::Open(listing.hostPath);
  if (!directory) {
    NoteUnlisted(listing, directory.error());
    return;
  }
  // Before its names: a change from here on shows in the next run's facts.
  listing.facts = directory->Facts(parent ? &parent->facts : nullptr);
  // The path is walked anew, so a directory on its way swapped for a link since its
  // parent was listed would lead elsewhere: to files the tree's owner may not read.
  if (listing.seenAs && listing.facts.identity != *listing.seenAs) {
    NoteUnlisted(listing, "another directory took its place while PKZIP ran");
    return;
  }
  DirectoryExamination examination(*this, *directory);
  auto read = directory->ForEachName([&](std::string_view name) { examination.Add(name); });
  // What was offered to other threads is taken back or waited for before anything ends.
  examination.Finish();
  if (!read) {
    NoteUnlisted(listing, read.error());
    return;
  }
  // Names that can be read but not looked up: the directory has no search right for this
  // process. One problem for the directory, as when it cannot be opened at all.
  if (examination.Count() > 0 && examination.AllFailedWith(EACCES)) {
    NoteUnlisted(listing, std::strerror(EACCES));
    return;
  }
  // Room for every name, so that a wide directory's tables are not grown name by name.
  listing.items.reserve(examination.Count());
  listing.files.reserve(examination.Count());
  listing.names.reserve(examination.TextBytes());
  std::vector<std::pair<std::string_view, FileIdentity>> subdirectories;
  for (const auto& [name, i] : NameOrder(examination)) {
    const Examined& examined = examination.Result(i);
    const std::optional<HostFileFacts>& facts = examined.facts;
    if (!facts) {
      // Gone since the listing: nothing to store. Anything else (no search right on the
      // directory, a path too long for the system) would silently leave a file out of
      // the backup.
      if (examined.error != ENOENT) {
        Note(listing, kExitCannotOpenFile,
             "Can't read " + platform::JoinDos(listing.dosPath, name) + ": " +
                 std::strerror(examined.error));
      }
      continue;
    }
    // A backslash separates directories in DOS: stored in an entry name, "..\x" would
    // be extracted outside the target directory by a DOS or Windows tool.
    const bool dosName = name.find('\\') == std::string::npos;
    if (facts->directory) {  // never a link to one: links are stored, not followed
      if (dosName) {
        subdirectories.emplace_back(name, facts->identity);
      } else if (request.recurse) {
        NoteBackslash(listing, name);
      }
      continue;
    }
    const bool storable = facts->regular || facts->symlink;
    if (!examined.matches) continue;
    if (!storable) {
      ++listing.specialFiles;
      continue;
    }
    if (!dosName) {
      listing.matched = true;
      NoteBackslash(listing, name);
      continue;
    }
    if (request.archive && facts->identity == *request.archive) continue;
    listing.matched = true;
    const auto fileIndex = static_cast<std::uint32_t>(listing.files.size());
    if (facts->symlink) {
      auto target = directory->ReadLinkTarget(examination.CName(i));
      if (!target) {
        Note(listing, kExitCannotOpenFile,
             "Can't read link " + platform::JoinDos(listing.dosPath, name) + ": " + target.error());
        continue;
      }
      listing.linkTargets.emplace(fileIndex, std::move(*target));
    }
    listing.items.push_back({false, fileIndex});
    listing.files.push_back({static_cast<std::uint32_t>(listing.names.size()), *facts});
    listing.names.append(name).push_back('\0');
  }
  if (!request.recurse) return;
  for (const auto& [name, identity] : subdirectories) {
    auto child = std::make_unique<DirectoryListing>();
    child->seenAs = identity;
    child->hostPath = JoinHostPath(listing.hostPath, name);
    child->dosPath = platform::JoinDos(listing.dosPath, name);
    child->entryPrefix = listing.entryPrefix;
    child->entryPrefix.append(name).push_back('/');
    listing.subdirectories.push_back(std::move(child));
  }
}

}  // namespace

std::unique_ptr<DirectoryListing> ListTree(const std::string& hostPath, const std::string& dosPath,
                                           const ListingRequest& request) {
  auto top = std::make_unique<DirectoryListing>();
  top->hostPath = hostPath;
  top->dosPath = dosPath;
  // Without -r there is one directory: no thread is worth starting for it, unless it is a
  // wide one (DirectoryExamination::Finish).
  const unsigned threads = request.recurse ? std::max(1u, request.threads) : 1u;
  TreeLister lister(request, threads, *top);
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back([&] { lister.Work(); });
  lister.Work();
  for (std::thread& helper : helpers) helper.join();
  return top;
}

}  // namespace bakrun::pkzip
