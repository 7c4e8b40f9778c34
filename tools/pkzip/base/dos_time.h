#pragma once
// File times as a ZIP entry keeps them: the DOS date and time in local time, in steps of
// two seconds, from 1980-01-01 00:00:00 to 2107-12-31 23:59:58. A time outside that range
// is clamped to its nearer end before anything else sees it: libzip's own conversion
// keeps only seven bits of the year (2150 became 2022) and raises an early year alone
// (1975-06-01 became 1980-06-01), and the unchanged-entry check must compare the time
// that is really stored, or such a file would be stored again on every run. Two times
// are "the same" for the archive when their DOS forms are equal, and one is newer when
// its DOS form is greater.

#include <cstdint>
#include <ctime>

namespace bakrun::pkzip {

// The time itself when it lies in the DOS range, else the nearer end of the range.
std::time_t ClampToDosRange(std::time_t time);

// (date << 16) | time of the clamped time, so that later times compare greater.
// Always what localtime_r gives, but an unchanged run asks this for every file of a large
// tree, and localtime_r takes a lock and reads the zone's rules each time: each thread
// keeps the offsets from UTC of the 15-minute stretches it has seen twice, and converts
// inside them by calendar arithmetic. It follows a change of TZ in the environment.
std::uint32_t DosTimestamp(std::time_t time);

// A stored DOS timestamp as libzip reads it (through mktime in local time) and
// DosTimestamp gives it back: the same unless it names no real time, such as a field out
// of range or an hour that the change to summer time skips, which mktime moves on.
std::uint32_t NormalizedDosTimestamp(std::uint32_t stored);

}  // namespace bakrun::pkzip
