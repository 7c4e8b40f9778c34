#include "dos_time.h"

namespace bakrun::pkzip {
namespace {

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

struct DosRange {
  std::time_t first;
  std::time_t last;
};

// Worked out once: the time zone does not change while a run goes on, and two mktime
// calls for every file were most of the time an unchanged run spent planning.
const DosRange& Range() {
  static const DosRange range{LocalTime(1980, 1, 1, 0, 0, 0), LocalTime(2107, 12, 31, 23, 59, 58)};
  return range;
}

}  // namespace

std::time_t ClampToDosRange(std::time_t time) {
  const DosRange& range = Range();
  if (time < range.first) return range.first;
  if (time > range.last + 1) return range.last;  // 23:59:59 is still 23:59:58 in two-second steps
  return time;
}

std::uint32_t DosTimestamp(std::time_t time) {
  time = ClampToDosRange(time);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return (1u << 5 | 1u) << 16;  // 1980-01-01
  auto date = static_cast<std::uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                         local.tm_mday);
  auto dayTime =
      static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec >> 1));
  return date << 16 | dayTime;
}

std::uint32_t NormalizedDosTimestamp(std::uint32_t stored) {
  const std::uint32_t date = stored >> 16, dayTime = stored & 0xFFFF;
  const std::time_t time =
      LocalTime(static_cast<int>((date >> 9) & 127) + 1980, static_cast<int>((date >> 5) & 15),
                static_cast<int>(date & 31), static_cast<int>((dayTime >> 11) & 31),
                static_cast<int>((dayTime >> 5) & 63), static_cast<int>((dayTime << 1) & 62));
  return DosTimestamp(time);
}

}  // namespace bakrun::pkzip
