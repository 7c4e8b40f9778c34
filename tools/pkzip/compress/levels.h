#pragma once
// Compression levels of -e: libdeflate levels; 0 stores without compressing. -ex is
// libdeflate's 12: its levels 10 to 12 parse near-optimally and make text about 6% smaller
// than 9 does (which is hardly smaller than 7), at about twice the time of 9.

namespace bakrun::pkzip {

inline constexpr int kLevelMaximal = 12;   // -ex (also plain -e)
inline constexpr int kLevelNormal = 6;     // -en, the default
inline constexpr int kLevelFast = 3;       // -ef
inline constexpr int kLevelSuperFast = 1;  // -es
inline constexpr int kLevelStore = 0;      // -e0

}  // namespace bakrun::pkzip
