#include "directory_listing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "parallel_for.h"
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

void NoteBackslash(DirectoryListing& listing, const std::string& name) {
  Note(listing, kExitCannotOpenFile,
       "Can't add " + JoinHostPath(listing.hostPath, name) + " in " + listing.dosPath +
           ": its name holds a backslash, which DOS takes for a path");
}

// What one stat of a name gave: its facts, or the reason it failed (errno of the thread
// that examined it).
struct Examined {
  std::optional<HostFileFacts> facts;
  int error = 0;
};

// A wide directory's names, examined in chunks by its own thread and by idle ones.
struct SharedExamination {
  // Each chunk is enough work (a few hundred stats) that taking it costs nothing in
  // comparison, and small enough that the owner never waits long for the last one.
  static constexpr std::size_t kChunkNames = 256;

  SharedExamination(const HostDirectory& directory, const std::vector<std::string>& names,
                    std::vector<Examined>& results)
      : directory(directory),
        names(names),
        results(results),
        chunks((names.size() + kChunkNames - 1) / kChunkNames) {}

  const HostDirectory& directory;
  const std::vector<std::string>& names;
  std::vector<Examined>& results;
  const std::size_t chunks;
  std::atomic<std::size_t> nextChunk{0};
  unsigned helping = 0;  // threads inside TakeChunks besides the owner, under the tree's mutex
  std::condition_variable helpersDone;

  void ExamineChunk(std::size_t chunk) {
    const std::size_t end = std::min(names.size(), (chunk + 1) * kChunkNames);
    for (std::size_t i = chunk * kChunkNames; i < end; ++i) {
      results[i].facts = directory.Examine(names[i].c_str());
      if (!results[i].facts) results[i].error = errno;
    }
  }
  void TakeChunks() {
    for (std::size_t chunk; (chunk = nextChunk.fetch_add(1, std::memory_order_relaxed)) < chunks;)
      ExamineChunk(chunk);
  }
};

// Whichever thread is free takes the next piece: a directory to list, or a share of a wide
// directory's stats.
struct Task {
  DirectoryListing* listing = nullptr;
  SharedExamination* examination = nullptr;
};

class TreeLister {
 public:
  TreeLister(const ListingRequest& request, unsigned threads, DirectoryListing& top)
      : request_(request), threads_(threads), waiting_{Task{&top, nullptr}} {}

  void Work();

 private:
  void List(DirectoryListing& listing);
  std::vector<Examined> ExamineAll(const HostDirectory& directory,
                                   const std::vector<std::string>& names);

  const ListingRequest& request_;
  const unsigned threads_;  // listing the tree
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Task> waiting_;
  std::size_t unfinished_ = 1;  // directories queued or being listed
};

void TreeLister::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return !waiting_.empty() || unfinished_ == 0; });
    if (waiting_.empty()) return;
    const Task task = waiting_.front();
    waiting_.pop_front();
    if (task.examination) {
      SharedExamination& examination = *task.examination;
      ++examination.helping;
      lock.unlock();
      examination.TakeChunks();
      lock.lock();
      // Under the lock: once it sees none helping, the owner may return and end it.
      if (--examination.helping == 0) examination.helpersDone.notify_one();
      continue;
    }
    DirectoryListing* listing = task.listing;
    lock.unlock();
    List(*listing);
    lock.lock();
    for (auto& child : listing->subdirectories) waiting_.push_back({child.get(), nullptr});
    unfinished_ += listing->subdirectories.size();
    --unfinished_;
    if (unfinished_ == 0 || listing->subdirectories.size() > 1)
      queued_.notify_all();
    else if (!listing->subdirectories.empty())
      queued_.notify_one();
  }
}

std::vector<Examined> TreeLister::ExamineAll(const HostDirectory& directory,
                                             const std::vector<std::string>& names) {
  std::vector<Examined> results(names.size());
  SharedExamination examination(directory, names, results);
  if (names.size() < kNamesExaminedInParallel || request_.threads < 2) {
    examination.TakeChunks();
  } else if (threads_ < 2) {
    // Only this directory is listed (no -r): no other thread of the listing runs.
    ForEachIndexInParallel(
        examination.chunks, request_.threads, [] { return 0; },
        [&](int, std::size_t chunk) { examination.ExamineChunk(chunk); });
  } else {
    // Shares for the listing's own threads, ahead of the directories: whichever is idle
    // joins in, and none is started for it.
    const auto shares = std::min<std::size_t>(threads_ - 1, examination.chunks - 1);
    {
      std::lock_guard lock(mutex_);
      for (std::size_t s = 0; s < shares; ++s) waiting_.push_front({nullptr, &examination});
    }
    queued_.notify_all();
    examination.TakeChunks();
    std::unique_lock lock(mutex_);
    // Shares nobody took are withdrawn; those taken end with their chunk.
    std::erase_if(waiting_, [&](const Task& task) { return task.examination == &examination; });
    examination.helpersDone.wait(lock, [&] { return examination.helping == 0; });
  }
  return results;
}

// Fills in one directory; its subdirectories are made, still to be listed.
void TreeLister::List(DirectoryListing& listing) {
  const ListingRequest& request = request_;
  auto directory = HostDirectory::Open(listing.hostPath);
  auto names = directory ? directory->Names()
                         : platform::Result<std::vector<std::string>>(directory.status());
  if (!names) {
    Note(listing, kExitCannotOpenFile,
         "Can't read directory " + listing.dosPath + ": " + names.error());
    return;
  }
  listing.facts = directory->Facts();
  std::sort(names->begin(), names->end());
  const std::vector<Examined> examined = ExamineAll(*directory, *names);
  std::vector<const std::string*> subdirectories;
  for (std::size_t i = 0; i < names->size(); ++i) {
    const std::string& name = (*names)[i];
    const std::optional<HostFileFacts>& facts = examined[i].facts;
    if (!facts) {
      // Gone since the listing: nothing to store. Anything else (no search right on the
      // directory, a path too long for the system) would silently leave a file out of
      // the backup.
      if (examined[i].error != ENOENT) {
        Note(listing, kExitCannotOpenFile,
             "Can't read " + platform::JoinDos(listing.dosPath, name) + ": " +
                 std::strerror(examined[i].error));
      }
      continue;
    }
    // A backslash separates directories in DOS: stored in an entry name, "..\x" would
    // be extracted outside the target directory by a DOS or Windows tool.
    const bool dosName = name.find('\\') == std::string::npos;
    if (facts->directory) {  // never a link to one: links are stored, not followed
      if (dosName) {
        subdirectories.push_back(&name);
      } else if (request.recurse) {
        NoteBackslash(listing, name);
      }
      continue;
    }
    const bool storable = facts->regular || facts->symlink;
    if (!storable || !platform::MatchesDosPattern(request.pattern, name)) continue;
    if (!dosName) {
      listing.matched = true;
      NoteBackslash(listing, name);
      continue;
    }
    if (request.archive && facts->identity == *request.archive) continue;
    listing.matched = true;
    const auto fileIndex = static_cast<std::uint32_t>(listing.files.size());
    if (facts->symlink) {
      auto target = directory->ReadLinkTarget(name.c_str());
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
  for (const std::string* name : subdirectories) {
    auto child = std::make_unique<DirectoryListing>();
    child->hostPath = JoinHostPath(listing.hostPath, *name);
    child->dosPath = platform::JoinDos(listing.dosPath, *name);
    child->entryPrefix = listing.entryPrefix + *name + "/";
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
  // wide one (TreeLister::ExamineAll).
  const unsigned threads = request.recurse ? std::max(1u, request.threads) : 1u;
  TreeLister lister(request, threads, *top);
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back([&] { lister.Work(); });
  lister.Work();
  for (std::thread& helper : helpers) helper.join();
  return top;
}

}  // namespace bakrun::pkzip
