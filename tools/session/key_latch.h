#pragma once
// The keyboard of the session window as PAUSE sees it: the interpreter's thread waits
// here, the window's thread presses. Only a key pressed while PAUSE waits counts, so a
// stray key during a long backup does not skip the pause the user asked for.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "session/batch_console.h"

namespace bakrun::session {

class KeyLatch : public KeySource {
 public:
  // `patience`: how long a PAUSE waits for a key before it goes on by itself; none for as
  // long as it takes. A run that nobody watches must end.
  explicit KeyLatch(std::optional<std::chrono::milliseconds> patience = std::nullopt)
      : patience_(patience) {}
  void WaitForKey() override;
  bool Waiting() const;
  // Wakes a waiting PAUSE; a key nobody waits for is dropped.
  void Press();
  // Wakes a waiting PAUSE now and lets every later one go on at once (the window closes).
  void Close();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool pressed_ = false;
  bool closed_ = false;
  std::optional<std::chrono::milliseconds> patience_;
};

}  // namespace bakrun::session
