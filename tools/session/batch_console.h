#pragma once
// What the batch interpreter needs from the console it runs in: somewhere to write, and
// a keyboard for PAUSE when there is one.

#include <string_view>

namespace bakrun::session {

class BatchConsole {
 public:
  virtual ~BatchConsole() = default;
  // The interpreter's own lines end with "\n"; program output is passed on as the
  // program wrote it, in the pieces it arrived in. May be called from a worker thread.
  virtual void Write(std::string_view bytes) = 0;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Returns once a key has been pressed (or the console is going away).
  virtual void WaitForKey() = 0;
};

}  // namespace bakrun::session
