#include "dos_time.h"

namespace bakrun::pkzip {

std::uint32_t DosTimestamp(std::time_t time) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return (1u << 5 | 1u) << 16;  // 1980-01-01
  if (local.tm_year < 80) return (1u << 5 | 1u) << 16;
  if (local.tm_year > 207) {
    local = std::tm{};
    local.tm_year = 207;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
  }
  auto date = static_cast<std::uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                         local.tm_mday);
  auto dayTime =
      static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec >> 1));
  return date << 16 | dayTime;
}

}  // namespace bakrun::pkzip
