// The DOS time an entry keeps, and the time PKZIP.EXE hands libzip: one clamp for both, so
// that a file dated outside 1980..2107 is stored at the nearer end and not again next run.

#include "pkzip/dos_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace bakrun::pkzip {
namespace {

struct Moment {
  int year, month, day, hour, minute, second;
};

std::time_t Local(const Moment& m) {
  std::tm local{};
  local.tm_year = m.year - 1900;
  local.tm_mon = m.month - 1;
  local.tm_mday = m.day;
  local.tm_hour = m.hour;
  local.tm_min = m.minute;
  local.tm_sec = m.second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::string Text(int year, int month, int day, int hour, int minute, int second) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return text;
}

std::string Text(const Moment& m) {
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
  Moment file;
  Moment stored;  // the DOS time, in two-second steps
};

void PrintTo(const ClampCase& c, std::ostream* os) {
  *os << c.name;
}

class DosTimeTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(DosTimeTest, FileTimeIsStoredAsThisDosTime) {
  const ClampCase& c = GetParam();
  std::time_t file = Local(c.file);
  EXPECT_EQ(DosText(DosTimestamp(file)), Text(c.stored));
  // What libzip is given converts to the same DOS time, seconds and all.
  std::time_t handed = ClampToDosRange(file);
  EXPECT_EQ(DosText(DosTimestamp(handed)), Text(c.stored));
  Moment seconds = c.stored;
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
    [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST(DosTimeOrderTest, LaterTimesCompareGreaterAcrossTheRange) {
  EXPECT_LT(DosTimestamp(Local({1980, 1, 1, 0, 0, 0})), DosTimestamp(Local({1980, 1, 1, 0, 0, 2})));
  EXPECT_LT(DosTimestamp(Local({2026, 12, 31, 23, 59, 58})),
            DosTimestamp(Local({2027, 1, 1, 0, 0, 0})));
  EXPECT_EQ(DosTimestamp(Local({2150, 1, 1, 0, 0, 0})), DosTimestamp(Local({2108, 1, 1, 0, 0, 0})));
}

}  // namespace
}  // namespace bakrun::pkzip
