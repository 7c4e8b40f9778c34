#pragma once
// File times as a ZIP entry keeps them: the DOS date and time in local time, in steps of
// two seconds, from 1980 to 2107. Two times are "the same" for the archive when their DOS
// forms are equal, and one is newer when its DOS form is greater.

#include <cstdint>
#include <ctime>

namespace bakrun::pkzip {

// (date << 16) | time, so that later times compare greater. Times before 1980 give the
// first DOS time, times after 2107 the last one.
std::uint32_t DosTimestamp(std::time_t time);

}  // namespace bakrun::pkzip
