/*
 * Formats progress and problem lines and sends them through stdio. The entry and archive methods
 * build a line for Line; Line and Text end in Written, which flushes at once or, in periodic mode,
 * raises pending_ for the flusher thread. The destructor stops that thread before the last flush.
 */
#include "pkzip/base/report.h"

namespace bakrun::pkzip {

// The early return keeps the unsigned subtraction from wrapping and the divisor from being zero.
// Halves round up: 200 bytes packed to 75 give (125 * 200 + 200) / 400 = 63.
int SavedPercent(std::uint64_t size, std::uint64_t compressedSize) {
  if (size == 0 || compressedSize >= size) return 0;
  std::uint64_t saved = size - compressedSize;
  return static_cast<int>((saved * 200 + size) / (2 * size));
}

Report::~Report() {
  if (flusher_.joinable()) {
    {
      // Set under the mutex, so the wake cannot fall between the thread's test of stopping_ and
      // its wait.
      std::lock_guard lock(flushMutex_);
      stopping_ = true;
    }
    flushWake_.notify_one();
    flusher_.join();
  }
  std::fflush(out_);
}

void Report::FlushPeriodically(std::chrono::milliseconds period) {
  if (flusher_.joinable()) return;
  periodic_ = true;
  flusher_ = std::thread([this, period] {
    std::unique_lock lock(flushMutex_);
    while (!stopping_) {
      // There is no predicate: a spurious wake merely flushes early.
      flushWake_.wait_for(lock, period);
      // stdio locks the stream itself, so this cannot tear a line being written.
      if (pending_.exchange(false)) std::fflush(out_);
    }
  });
}

void Report::Written() {
  if (periodic_)
    pending_ = true;
  else
    std::fflush(out_);
}

void Report::Archive(bool creating, const std::string& dosPath) {
  Line((creating ? "Creating ZIP: " : "Updating ZIP: ") + dosPath);
}

void Report::EntryDone(bool replacing, const std::string& name, bool stored, std::uint64_t size,
                       std::uint64_t compressedSize) {
  std::string method = stored ? "Storing" : "Deflating";
  Line((replacing ? "Updating: " : "  Adding: ") + name + "  " + method + " (" +
       std::to_string(stored ? 0 : SavedPercent(size, compressedSize)) + "%), done.");
}

void Report::Waiting(const std::string& zipDosPath) {
  Line("Waiting: another PKZIP is writing in the directory of " + zipDosPath);
}

void Report::Deleted(const std::string& name) {
  Line("Deleting: " + name);
}

void Report::Line(const std::string& text) {
  std::fputs((text + '\n').c_str(), out_);  // one call: a flush never shows half a line
  Written();
}

void Report::Text(const std::string& text) {
  std::fputs(text.c_str(), out_);
  Written();
}

void Report::Problem(const std::string& message) {
  std::fflush(out_);
  std::fputs((program_ + ": " + message + "\n").c_str(), err_);
  std::fflush(err_);
}

}  // namespace bakrun::pkzip
