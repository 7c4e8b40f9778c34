#pragma once
// PKZIP-style output: one line per archive and per entry on standard output, problems on
// standard error. Lines are flushed as they are written, so a console shows the progress;
// or, after FlushPeriodically, gathered in the stream's buffer and written by a thread of
// their own at most a period after they were written: a run of 100,000 small files then
// writes its progress in a few large writes instead of one write a line.
//
//   Creating ZIP: C:\HOME\ANN\BAKRUN\WORK.zip
//     Adding: notes.txt  Deflating (62%), done.
//   Updating: data/report.doc  Storing (0%), done.
//   Deleting: old.txt
//
// The percentage is the space saved: 100 - 100 * compressed / size, rounded.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace bakrun::pkzip {

class Report {
 public:
  // `program` opens every problem line: "PKZIP: Can't find ZIP file ...".
  Report(std::FILE* out = stdout, std::FILE* err = stderr, std::string program = "PKZIP")
      : out_(out), err_(err), program_(std::move(program)) {}
  ~Report();  // writes what is still gathered
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // From now on lines to `out` are flushed at most `period` after they were written (and
  // before every problem line, so that the two streams keep their order on a console).
  // Give `out` a large buffer (setvbuf) before its first line.
  void FlushPeriodically(std::chrono::milliseconds period);

  void Archive(bool creating, const std::string& dosPath);
  void EntryDone(bool replacing, const std::string& name, bool stored, std::uint64_t size,
                 std::uint64_t compressedSize);
  void Deleted(const std::string& name);
  // Another PKZIP.EXE is writing in the archive's directory: this run waits for it.
  void Waiting(const std::string& zipDosPath);
  void Line(const std::string& text);
  void Text(const std::string& text);  // as it stands, line ends included
  void Problem(const std::string& message);

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::string program_;
  void Written();  // a line went to out_

  // The periodic flush.
  std::atomic<bool> periodic_{false};
  std::atomic<bool> pending_{false};
  std::mutex flushMutex_;
  std::condition_variable flushWake_;
  bool stopping_ = false;
  std::thread flusher_;
};

// 100 - 100 * compressed / size, rounded, never below 0; 0 for an empty file.
int SavedPercent(std::uint64_t size, std::uint64_t compressedSize);

}  // namespace bakrun::pkzip
