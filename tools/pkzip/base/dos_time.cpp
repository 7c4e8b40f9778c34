#include "pkzip/base/dos_time.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The DOS range in the zone in force. Each thread works it out once per zone, as it
// starts its cache: two mktime calls for every file were most of the time an unchanged
// run spent planning, and a test that changes TZ must not keep the range of the zone
// before, where 2108-01-01 00:00 in Kathmandu is not clamped and wraps around to 1980.
DosRange Range() {
  return {LocalTime(1980, 1, 1, 0, 0, 0), LocalTime(2107, 12, 31, 23, 59, 58)};
}

// The date in the upper half, as DosTimestamp gives it.
std::uint32_t PackDate(int year, int month, int day) {
  return static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16;
}

std::uint32_t PackDayTime(int hour, int minute, int second) {
  return static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second >> 1));
}

std::uint32_t PackDayTime(int secondOfDay) {
  return PackDayTime(secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}

// Seconds since 1970-01-01 00:00:00 of a wall-clock time, by the Gregorian calendar alone.
std::int64_t WallSeconds(int year, int month, int day, int hour, int minute, int second) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
}

// The DOS form of a wall-clock time given as seconds since 1970-01-01 00:00:00, for
// which unsigned arithmetic (divisions by constants, no idiv) is enough.
std::uint32_t PackWallSeconds(std::uint64_t wall) {
  const std::uint64_t days = wall / 86400;
  const auto secondOfDay = static_cast<int>(wall % 86400);
  const std::uint64_t z = days + 719468;  // days since 0000-03-01
  const std::uint64_t era = z / 146097;
  const std::uint64_t dayOfEra = z % 146097;
  const std::uint64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::uint64_t mp = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const auto year = static_cast<int>(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
  return PackDate(year, month, day) | PackDayTime(secondOfDay);
}

std::uint32_t PackLocal(const std::tm& local) {
  return PackDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) |
         PackDayTime(local.tm_hour, local.tm_min, local.tm_sec);
}

constexpr std::uint32_t kFirstDosDay = (1u << 5 | 1u) << 16;  // 1980-01-01, when libc fails

// Local times in 15-minute steps of UTC. A step whose first and last second have the same
// distance from UTC on the wall clock (and the same summer-time flag, and no leap second)
// has it for every second between: no zone changes twice within 15 minutes (the closest
// two changes in tzdata 2025b after 1979 are six days apart). Such a step converts by
// calendar arithmetic alone. A step is checked only when a second time falls into it,
// so that times scattered far apart cost one localtime_r each, as they always did.
constexpr std::int64_t kStepSeconds = std::int64_t{15} * 60;
constexpr std::size_t kCachedSteps = 64;

enum class StepState : std::uint8_t { kUnseen, kSeenOnce, kSteady, kChanging };

struct Step {
  std::int64_t number;
  std::int32_t offset;     // wall clock minus UTC, in seconds, for a kSteady step
  std::int32_t firstWall;  // second of the day on the wall clock at the step's first second
  std::uint32_t date;      // the DOS date of that day, shifted into place
  StepState state;
};

// The zone the cache was filled in: the TZ entry of the environment as it stood. A test
// that sets another TZ (setenv and tzset) replaces that entry, and the cache starts anew;
// watching the entry where it lies costs a string compare, where getenv would search the
// whole environment on every call.
struct ZoneCache {
  char** environment = nullptr;
  int entryIndex = -1;  // of "TZ=...", -1 while TZ is unset
  std::string entry;
  DosRange range{};  // of this zone
  std::array<Step, kCachedSteps> steps{};
};

// One per thread: the threads that plan a large tree never share it or wait for a lock.
thread_local ZoneCache cache;

int FindZoneEntry(char** environment) {
  if (environment == nullptr) return -1;
  for (int i = 0; environment[i] != nullptr; ++i) {
    if (std::strncmp(environment[i], "TZ=", 3) == 0) return i;
  }
  return -1;
}

bool SameZone(const ZoneCache& zone) {
  if (environ != zone.environment) return false;
  if (zone.entryIndex < 0) return std::getenv("TZ") == nullptr;
  const char* entry = environ[zone.entryIndex];
  return entry != nullptr && std::strcmp(entry, zone.entry.c_str()) == 0;
}

ZoneCache& CurrentZone() {
  ZoneCache& zone = cache;
  if (zone.environment != nullptr && SameZone(zone)) return zone;
  zone.environment = environ;
  zone.entryIndex = FindZoneEntry(environ);
  zone.entry = zone.entryIndex >= 0 ? environ[zone.entryIndex] : "";
  zone.range = Range();
  zone.steps.fill(Step{});
  return zone;
}

bool WallOffset(std::time_t time, std::tm& local, std::int64_t& offset) {
  if (localtime_r(&time, &local) == nullptr || local.tm_sec > 59) return false;
  offset = WallSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec) -
           time;
  return true;
}

// Whether every second of the step has the same wall-clock offset, and which.
bool SteadyOffset(std::int64_t number, std::int32_t& offset) {
  std::tm first{}, last{};
  std::int64_t firstOffset = 0, lastOffset = 0;
  if (!WallOffset(static_cast<std::time_t>(number * kStepSeconds), first, firstOffset) ||
      !WallOffset(static_cast<std::time_t>(number * kStepSeconds + kStepSeconds - 1), last,
                  lastOffset))
    return false;
  if (firstOffset != lastOffset || first.tm_isdst != last.tm_isdst) return false;
  if (firstOffset < -86400 || firstOffset > 86400) return false;
  offset = static_cast<std::int32_t>(firstOffset);
  return true;
}

std::uint32_t ConvertedByLibc(std::time_t time) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return kFirstDosDay;
  return PackLocal(local);
}

std::uint32_t LocalDosTime(ZoneCache& zone, std::time_t time) {
  const std::int64_t number = FloorDiv(time, kStepSeconds);
  Step& step = zone.steps[static_cast<std::uint64_t>(number) % kCachedSteps];
  if (step.number != number || step.state == StepState::kUnseen) {
    step = Step{number, 0, 0, 0, StepState::kSeenOnce};
    return ConvertedByLibc(time);
  }
  if (step.state == StepState::kSeenOnce) {
    if (SteadyOffset(number, step.offset) && number * kStepSeconds + step.offset >= 0) {
      const auto wall = static_cast<std::uint64_t>(number * kStepSeconds + step.offset);
      step.firstWall = static_cast<std::int32_t>(wall % 86400);
      step.date = PackWallSeconds(wall - static_cast<std::uint64_t>(step.firstWall));
      step.state = StepState::kSteady;
    } else {
      step.state = StepState::kChanging;
    }
  }
  if (step.state != StepState::kSteady) return ConvertedByLibc(time);
  // Within the day of the step's first second, as every step is unless its zone's offset
  // is no whole number of quarter hours.
  const auto secondOfDay =
      static_cast<std::int32_t>(step.firstWall + (time - number * kStepSeconds));
  if (secondOfDay < 86400) return step.date | PackDayTime(secondOfDay);
  return PackWallSeconds(static_cast<std::uint64_t>(std::int64_t{time} + step.offset));
}

std::time_t Clamp(const DosRange& range, std::time_t time) {
  if (time < range.first) return range.first;
  if (time > range.last + 1) return range.last;  // 23:59:59 is still 23:59:58 in two-second steps
  return time;
}

}  // namespace

std::time_t ClampToDosRange(std::time_t time) {
  return Clamp(CurrentZone().range, time);
}

std::uint32_t DosTimestamp(std::time_t time) {
  ZoneCache& zone = CurrentZone();
  return LocalDosTime(zone, Clamp(zone.range, time));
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
