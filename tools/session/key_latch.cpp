/*
 * Blocks one thread until another presses a key or closes the latch, or until the patience runs
 * out; one mutex guards the flags.
 */
#include "session/key_latch.h"

namespace bakrun::session {

void KeyLatch::WaitForKey() {
  std::unique_lock lock(mutex_);
  waiting_ = true;
  pressed_ = false;
  auto keyOrClose = [this] { return pressed_ || closed_; };
  if (patience_) {
    // A timeout returns just as a key does; the caller is not told which.
    changed_.wait_for(lock, *patience_, keyOrClose);
  } else {
    changed_.wait(lock, keyOrClose);
  }
  waiting_ = false;
  pressed_ = false;
}

bool KeyLatch::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void KeyLatch::Press() {
  {
    std::lock_guard lock(mutex_);
    if (!waiting_) return;
    pressed_ = true;
  }
  changed_.notify_all();
}

void KeyLatch::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace bakrun::session
