#pragma once
// A timer control: no face, an interval, and a tick handler that runs through the host
// while the timer is enabled, so a test can fire it at will.

#include <functional>
#include <string>

#include "platform/host.h"

namespace bakrun::forms {

class Timer {
 public:
  Timer(platform::Host& host, std::string name, int intervalMs)
      : host_(host), name_(std::move(name)), interval_(intervalMs) {}
  ~Timer() { SetEnabled(false); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const std::string& Name() const { return name_; }
  int Interval() const { return interval_; }
  bool Enabled() const { return id_ != 0; }
  // Enabling an enabled timer starts its interval again.
  void SetEnabled(bool enabled);

  std::function<void()> onTimer;

 private:
  platform::Host& host_;
  std::string name_;
  int interval_;
  platform::TimerId id_ = 0;
};

}  // namespace bakrun::forms
