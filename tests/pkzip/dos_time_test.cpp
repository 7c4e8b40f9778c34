// The DOS time an entry keeps, and the time PKZIP.EXE hands libzip: one clamp for both, so
// that a file dated outside 1980..2107 is stored at the nearer end and not again next run.

#include "pkzip/base/dos_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/local_time.h"
#include "support/time_zone.h"

namespace bakrun::pkzip {
namespace {

using bakrun::testing::TimeZone;

using bakrun::testing::CalendarTime;
using bakrun::testing::ToLocalTime;

std::string Text(int year, int month, int day, int hour, int minute, int second) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return text;
}

std::string Text(const CalendarTime& m) {
  return Text(m.year, m.month, m.day, m.hour, m.minute, m.second);
}

std::string DosText(std::uint32_t dos) {
  std::uint32_t date = dos >> 16, time = dos & 0xFFFF;
  return Text(static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
              static_cast<int>(date & 31), static_cast<int>(time >> 11),
              static_cast<int>((time >> 5) & 63), static_cast<int>((time & 31) * 2));
}

std::string LocalText(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return Text(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
              local.tm_sec);
}

struct ClampCase {
  const char* name;
  CalendarTime file;
  CalendarTime stored;  // the DOS time, in two-second steps
};

void PrintTo(const ClampCase& c, std::ostream* os) {
  *os << c.name;
}

class DosTimeTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(DosTimeTest, FileTimeIsStoredAsThisDosTime) {
  const ClampCase& c = GetParam();
  std::time_t file = ToLocalTime(c.file);
  EXPECT_EQ(DosText(DosTimestamp(file)), Text(c.stored));
  // What libzip is given converts to the same DOS time, seconds and all.
  std::time_t handed = ClampToDosRange(file);
  EXPECT_EQ(DosText(DosTimestamp(handed)), Text(c.stored));
  CalendarTime seconds = c.stored;
  if (c.file.year >= 1980 && c.file.year <= 2107) seconds.second = c.file.second;
  EXPECT_EQ(LocalText(handed), Text(seconds));
}

INSTANTIATE_TEST_SUITE_P(
    Range, DosTimeTest,
    ::testing::Values(ClampCase{.name = "Year2150IsTheLastDosTime",
                                .file = {2150, 6, 15, 12, 0, 0},
                                .stored = {2107, 12, 31, 23, 59, 58}},
                      ClampCase{.name = "Year2108IsTheLastDosTime",
                                .file = {2108, 1, 1, 0, 0, 0},
                                .stored = {2107, 12, 31, 23, 59, 58}},
                      ClampCase{.name = "Year1975IsTheFirstDosTime",
                                .file = {1975, 6, 1, 8, 30, 0},
                                .stored = {1980, 1, 1, 0, 0, 0}},
                      ClampCase{.name = "TheSecondBefore1980IsTheFirstDosTime",
                                .file = {1979, 12, 31, 23, 59, 59},
                                .stored = {1980, 1, 1, 0, 0, 0}},
                      ClampCase{.name = "TheFirstDosTimeStays",
                                .file = {1980, 1, 1, 0, 0, 0},
                                .stored = {1980, 1, 1, 0, 0, 0}},
                      ClampCase{.name = "TheLastDosTimeStays",
                                .file = {2107, 12, 31, 23, 59, 58},
                                .stored = {2107, 12, 31, 23, 59, 58}},
                      ClampCase{.name = "TheLastSecondOf2107IsInTheLastTwoSecondStep",
                                .file = {2107, 12, 31, 23, 59, 59},
                                .stored = {2107, 12, 31, 23, 59, 58}},
                      ClampCase{.name = "AnOrdinaryTimeKeepsItsEvenSecond",
                                .file = {2026, 12, 30, 10, 20, 31},
                                .stored = {2026, 12, 30, 10, 20, 30}}),
    [](const ::testing::TestParamInfo<ClampCase>& test) { return std::string(test.param.name); });

// DosTimestamp as it reads in its header, one localtime_r per time: the clamp to the DOS
// range of the zone in force, then the local time packed into its fields.
class ReferenceDosTime {
 public:
  ReferenceDosTime()
      : first_(ToLocalTime({1980, 1, 1, 0, 0, 0})),
        last_(ToLocalTime({2107, 12, 31, 23, 59, 58})) {}

  std::time_t Clamp(std::time_t time) const {
    if (time < first_) return first_;
    if (time > last_ + 1) return last_;
    return time;
  }

  std::uint32_t Of(std::time_t time) const {
    time = Clamp(time);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return (1u << 5 | 1u) << 16;
    auto date = static_cast<std::uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                           local.tm_mday);
    auto dayTime = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                              (local.tm_sec >> 1));
    return date << 16 | dayTime;
  }

  std::time_t first() const { return first_; }
  std::time_t last() const { return last_; }

 private:
  std::time_t first_, last_;
};

// Compares DosTimestamp with the reference for each time, in the order given, and tells
// the first few that differ.
class Comparison {
 public:
  void Check(std::time_t time) {
    ++checked_;
    const std::uint32_t ours = DosTimestamp(time), theirs = reference_.Of(time);
    if (ours == theirs) return;
    if (++wrong_ <= 5) {
      ADD_FAILURE() << "time " << time << " (" << LocalText(time) << " local): " << DosText(ours)
                    << " instead of " << DosText(theirs);
    }
  }
  void CheckEverySecond(std::time_t from, std::time_t to) {
    for (std::time_t time = from; time <= to; ++time) Check(time);
  }
  const ReferenceDosTime& reference() const { return reference_; }
  long checked() const { return checked_; }
  ~Comparison() { EXPECT_EQ(wrong_, 0) << "of " << checked_ << " times"; }

 private:
  ReferenceDosTime reference_;
  long checked_ = 0, wrong_ = 0;
};

// Zones whose offsets are not whole hours, whose summer time is half an hour, whose
// offset changed for good (Moscow), that skipped a day (Apia), with leap seconds in their
// time_t (right/), and POSIX rules, one of them with offsets and changes at odd seconds.
const char* const kZones[] = {
    "UTC",
    "Europe/Berlin",
    "America/New_York",
    "Australia/Lord_Howe",
    "Asia/Kathmandu",
    "Pacific/Chatham",
    "America/St_Johns",
    "Pacific/Apia",
    "Europe/Moscow",
    "right/Europe/Berlin",
    "CET-1CEST,M3.5.0,M10.5.0/3",
    "<-0307>3:07:13<+0153>-1:53:11,M3.2.0/2:17:19,M11.1.0/1:03:07",
};

// The seconds at which the zone's offset from UTC or its summer-time flag change within
// [from, to): found hour by hour, then to the second.
std::vector<std::time_t> Changes(std::time_t from, std::time_t to) {
  auto state = [](std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return std::pair{local.tm_gmtoff, local.tm_isdst};
  };
  std::vector<std::time_t> changes;
  for (std::time_t hour = from; hour < to; hour += 3600) {
    if (state(hour) == state(hour + 3600)) continue;
    std::time_t same = hour, changed = hour + 3600;
    while (changed - same > 1) {
      std::time_t middle = same + (changed - same) / 2;
      (state(middle) == state(hour) ? same : changed) = middle;
    }
    changes.push_back(changed);
  }
  return changes;
}

TEST(DosTimeZoneTest, EverySecondAroundTheZonesChangesIsAsLocaltimeSaysInEveryZone) {
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    TimeZone in(zone);
    Comparison comparison;
    std::vector<std::time_t> changes;
    for (int year : {1980, 1981, 1986, 1996, 2011, 2014, 2026, 2107}) {
      // From a day early: Kathmandu's change fell on 1986-01-01 00:00, a local time that
      // does not exist, which mktime may put on either side of it.
      auto found = Changes(ToLocalTime({year, 1, 1, 0, 0, 0}) - 86400,
                           ToLocalTime({year + 1, 1, 1, 0, 0, 0}));
      changes.insert(changes.end(), found.begin(), found.end());
    }
    if (std::string(zone) != "UTC") {
      EXPECT_FALSE(changes.empty()) << "no change of offset found to test around";
    }
    for (std::time_t change : changes) comparison.CheckEverySecond(change - 3600, change + 3600);
    // The ends of the DOS range, and the leap second at the end of 2016.
    const ReferenceDosTime& range = comparison.reference();
    comparison.CheckEverySecond(range.first() - 3600, range.first() + 3600);
    comparison.CheckEverySecond(range.last() - 3600, range.last() + 3600);
    comparison.CheckEverySecond(1483228800 - 3600, 1483228800 + 3600);
  }
}

TEST(DosTimeZoneTest, ScatteredTimesAcrossTheWholeRangeAreAsLocaltimeSaysInEveryZone) {
  std::mt19937_64 random(20261230);
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    TimeZone in(zone);
    Comparison comparison;
    const ReferenceDosTime& range = comparison.reference();
    // Files of one tree cluster in time: a few near each other, then a jump anywhere in
    // 1979..2108, so that both the cached and the first conversion of a stretch are seen.
    const std::time_t from = ToLocalTime({1979, 1, 1, 0, 0, 0}),
                      to = ToLocalTime({2109, 1, 1, 0, 0, 0});
    std::uniform_int_distribution<std::time_t> anywhere(from, to),
        near(std::time_t{-4} * 3600, std::time_t{4} * 3600);
    for (int cluster = 0; cluster < 4000; ++cluster) {
      const std::time_t center = anywhere(random);
      for (int i = 0; i < 8; ++i) comparison.Check(center + near(random));
    }
    for (int i = 0; i < 20000; ++i) comparison.Check(anywhere(random));
    const std::time_t edges[] = {range.first() - 1,
                                 range.first(),
                                 range.first() + 1,
                                 range.last() - 1,
                                 range.last(),
                                 range.last() + 1,
                                 range.last() + 2,
                                 ToLocalTime({2107, 12, 31, 23, 59, 59}),
                                 ToLocalTime({2108, 1, 1, 0, 0, 0}),
                                 ToLocalTime({1979, 12, 31, 23, 59, 59}),
                                 0,
                                 -1,
                                 std::time_t{1} << 40,
                                 -(std::time_t{1} << 40)};
    for (std::time_t edge : edges) {
      comparison.Check(edge);
      EXPECT_EQ(ClampToDosRange(edge), range.Clamp(edge)) << edge;
    }
    EXPECT_EQ(DosText(DosTimestamp(ToLocalTime({2107, 12, 31, 23, 59, 59}))),
              "2107-12-31 23:59:58");
  }
}

// A test that sets another TZ after times were converted gets that zone's local times,
// never the ones remembered from the zone before, and the clamp follows the zone too.
TEST(DosTimeZoneTest, AnotherTzIsNotAnsweredFromTheZoneBefore) {
  const std::time_t summer = 1782864000;  // 2026-07-01 00:00:00 UTC
  std::vector<std::uint32_t> first;
  const char* const sequence[] = {"UTC", "Asia/Kathmandu", "UTC", "America/St_Johns",
                                  "Asia/Kathmandu"};
  std::uint32_t previous = 0;
  for (const char* zone : sequence) {
    SCOPED_TRACE(zone);
    TimeZone in(zone);
    Comparison comparison;
    comparison.CheckEverySecond(summer, summer + 1800);
    EXPECT_NE(DosTimestamp(summer), previous) << "the zones should differ here";
    previous = DosTimestamp(summer);
    const std::time_t lastSecond = ToLocalTime({2107, 12, 31, 23, 59, 59});
    EXPECT_EQ(DosText(DosTimestamp(lastSecond + 1)), "2107-12-31 23:59:58");
    EXPECT_EQ(ClampToDosRange(lastSecond + 1), lastSecond - 1);
  }
}

TEST(DosTimeOrderTest, LaterTimesCompareGreaterAcrossTheRange) {
  EXPECT_LT(DosTimestamp(ToLocalTime({1980, 1, 1, 0, 0, 0})),
            DosTimestamp(ToLocalTime({1980, 1, 1, 0, 0, 2})));
  EXPECT_LT(DosTimestamp(ToLocalTime({2026, 12, 31, 23, 59, 58})),
            DosTimestamp(ToLocalTime({2027, 1, 1, 0, 0, 0})));
  EXPECT_EQ(DosTimestamp(ToLocalTime({2150, 1, 1, 0, 0, 0})),
            DosTimestamp(ToLocalTime({2108, 1, 1, 0, 0, 0})));
}

}  // namespace
}  // namespace bakrun::pkzip
