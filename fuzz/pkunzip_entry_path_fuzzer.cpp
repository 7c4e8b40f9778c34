// PKUNZIP's check of a stored entry name on any bytes: a name it accepts becomes path
// components that stay below the target directory (none empty, ".", ".." or holding a
// separator) and say what the name said; a name it refuses says why.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pkzip/unzip/entry_path.h"

namespace {

// The name's components without the empty and "." ones, joined by '/'.
std::string Expected(std::string_view name) {
  std::string joined;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view component = name.substr(start, end - start);
    if (!component.empty() && component != ".") {
      if (!joined.empty()) joined += '/';
      joined += component;
    }
    start = end + 1;
  }
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  auto path = bakrun::pkzip::SafeEntryPath(name);
  if (!path) {
    if (path.error().empty()) __builtin_trap();  // a refusal says why
    return 0;
  }
  // Accepted: nothing that could lead out of the target or to another drive.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
    __builtin_trap();
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    __builtin_trap();
  }
  if (path->components.empty()) __builtin_trap();
  for (const std::string& component : path->components) {
    if (component.empty() || component == "." || component == ".." ||
        component.find_first_of("/\\") != std::string::npos) {
      __builtin_trap();
    }
  }
  if (path->directoryEntry != (name.back() == '/')) __builtin_trap();
  if (path->Joined() != Expected(name)) __builtin_trap();
  return 0;
}
