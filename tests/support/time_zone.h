#pragma once
// A test's own time zone: TZ is set (and read by tzset) for the guard's life, then put
// back as it was, so that other tests in the same program keep theirs.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace bakrun::testing {

class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;
  ~TimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace bakrun::testing
