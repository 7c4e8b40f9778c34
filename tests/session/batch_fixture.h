#pragma once
// A batch interpreter on a temporary directory mapped as drive T:, which is also the
// current drive, with a console that keeps everything written to it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/dos_drives.h"
#include "platform/dos_files.h"
#include "session/batch_interpreter.h"
#include "session/temp_tree.h"

namespace bakrun::session::testing {

class CapturingConsole : public BatchConsole {
 public:
  void Write(std::string_view bytes) override {
    {
      std::lock_guard lock(mutex_);
      text_ += bytes;
    }
    changed_.notify_all();
  }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  // Waits until the text holds `part`; false after a generous deadline.
  bool WaitFor(const std::string& part) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return text_.find(part) != std::string::npos; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
};

class BatchTest : public ::testing::Test {
 protected:
  BatchTest() {
    drives.MapDrive('T', tree.Root());
    EXPECT_TRUE(drives.SetCurrentDrive('T'));
  }

  // Writes the script as T:\TEST.BAT and runs it; gives everything the console showed.
  std::string Run(std::string_view script, KeySource* keys = nullptr) {
    tree.Put("TEST.BAT", script);
    BatchInterpreter interpreter(files, console, keys);
    platform::Status ran = interpreter.RunFile("T:\\TEST.BAT");
    EXPECT_TRUE(ran) << ran.error();
    return console.Text();
  }

  // The argument printer of the tests, installed on T: under the given name.
  void PutHelper(std::string_view name) { tree.PutProgram(name, SESSION_ARGV_HELPER); }

  TempTree tree;
  platform::DosDrives drives;
  platform::DosFiles files{drives};
  CapturingConsole console;
};

}  // namespace bakrun::session::testing
