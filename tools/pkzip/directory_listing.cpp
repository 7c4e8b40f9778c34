#include "directory_listing.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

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

// Fills in one directory; its subdirectories are made, still to be listed.
void List(DirectoryListing& listing, const ListingRequest& request) {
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
  std::vector<const std::string*> subdirectories;
  for (const std::string& name : *names) {
    auto facts = directory->Examine(name.c_str());
    if (!facts) {
      // Gone since the listing: nothing to store. Anything else (no search right on the
      // directory, a path too long for the system) would silently leave a file out of
      // the backup.
      if (errno != ENOENT) {
        Note(
            listing, kExitCannotOpenFile,
            "Can't read " + platform::JoinDos(listing.dosPath, name) + ": " + std::strerror(errno));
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

  std::mutex mutex;
  std::condition_variable queued;
  std::deque<DirectoryListing*> waiting{top.get()};
  std::size_t unfinished = 1;  // queued or being listed
  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      queued.wait(lock, [&] { return !waiting.empty() || unfinished == 0; });
      if (waiting.empty()) return;
      DirectoryListing* listing = waiting.front();
      waiting.pop_front();
      lock.unlock();
      List(*listing, request);
      lock.lock();
      for (auto& child : listing->subdirectories) waiting.push_back(child.get());
      unfinished += listing->subdirectories.size();
      --unfinished;
      if (unfinished == 0 || listing->subdirectories.size() > 1)
        queued.notify_all();
      else if (!listing->subdirectories.empty())
        queued.notify_one();
    }
  };
  // Without -r there is one directory: no thread is worth starting for it.
  const unsigned threads = request.recurse ? std::max(1u, request.threads) : 1u;
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  return top;
}

}  // namespace bakrun::pkzip
