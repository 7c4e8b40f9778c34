#pragma once
// The order in which the picker's lists show names: letters without regard to case, as
// the window system's lists sort, then by bytes so that the order is total.

#include <algorithm>
#include <string>
#include <vector>

namespace bakrun::picker {

inline bool NameSortsBefore(const std::string& a, const std::string& b) {
  auto fold = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
  };
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = fold(static_cast<unsigned char>(a[i]));
    unsigned char y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

inline void SortNames(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), NameSortsBefore);
}

}  // namespace bakrun::picker
