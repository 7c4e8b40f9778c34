#pragma once
// Wall-clock times for tests, written as the calendar shows them ({2026, 12, 30, 4, 5, 6})
// instead of std::tm's fields counted from 1900 and from month 0.

#include <ctime>

namespace bakrun::testing {

struct CalendarTime {
  int year = 1980;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The std::tm of the time; whether summer time applies is left to mktime (tm_isdst -1).
inline std::tm ToTm(const CalendarTime& time) {
  std::tm tm{};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  tm.tm_isdst = -1;
  return tm;
}

// The time on the clock of the current time zone (TZ), in seconds since 1970 (mktime).
inline std::time_t ToLocalTime(const CalendarTime& time) {
  std::tm tm = ToTm(time);
  return std::mktime(&tm);
}

}  // namespace bakrun::testing
