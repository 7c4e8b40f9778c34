#pragma once
// Runs a host program for the batch interpreter: exec of the file with the words as its
// arguments, no shell in between. Its standard output and standard error go through one
// pipe to the console as they arrive; its standard input is /dev/null, so a program that
// asks a question can never hang an unattended backup.

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bakrun::session {

// The program now running, so that another thread or a signal handler can stop it.
class ChildControl {
 public:
  // Sends the signal to the running program's process group; nothing when none runs.
  // Safe in a signal handler.
  void Signal(int signal) const;

 private:
  friend platform::Result<int> RunHostProgram(const std::filesystem::path&,
                                              const std::vector<std::string>&,
                                              const std::function<void(std::string_view)>&,
                                              ChildControl&);
  std::atomic<pid_t> group_{0};
};

// Runs the program to its end and gives its wait status (as waitpid reports it). Fails
// when it cannot be started. argv[0] is the host path; `arguments` follow unchanged.
// The program gets a process group of its own, so stopping it stops what it started.
platform::Result<int> RunHostProgram(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments,
                                     const std::function<void(std::string_view)>& output,
                                     ChildControl& control);

}  // namespace bakrun::session
