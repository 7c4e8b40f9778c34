/*
 * Formats a run's messages and writes them to two streams: progress and plain text to out_,
 * problems to err_ with the program's name in front. Each write is flushed at once, so messages
 * appear while the run goes on.
 */
#include "report.h"

namespace bakrun::pkzip {

int SavedPercent(std::uint64_t size, std::uint64_t compressedSize) {
  // Keeps the division from a zero size and the unsigned subtraction from wrapping when the data
  // grew.
  if (size == 0 || compressedSize >= size) return 0;
  std::uint64_t saved = size - compressedSize;
  // Rounds to the nearest percent, halves up: 200 bytes cut to 99 save 101, and (20200 + 200) /
  // 400 gives 51.
  return static_cast<int>((saved * 200 + size) / (2 * size));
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
  std::fputs(text.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void Report::Text(const std::string& text) {
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void Report::Problem(const std::string& message) {
  std::fputs((program_ + ": " + message + "\n").c_str(), err_);
  std::fflush(err_);
}

}  // namespace bakrun::pkzip
