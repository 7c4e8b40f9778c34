/*
 * Splits an entry's stored name at '/' into components, or returns the reason for refusing it. The
 * checks on the whole name come first, then each component is looked at in turn; Joined puts the
 * kept ones together again, so different spellings of one path compare equal.
 */
#include "pkzip/unzip/entry_path.h"

namespace bakrun::pkzip {
namespace {

bool StartsWithDrive(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  char c = name[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string EntryPath::Joined() const {
  std::string joined;
  for (const std::string& component : components) {
    // No component is empty, so joined is empty only before the first one.
    if (!joined.empty()) joined += '/';
    joined += component;
  }
  return joined;
}

platform::Result<EntryPath> SafeEntryPath(std::string_view storedName) {
  using platform::Status;
  if (storedName.empty()) return Status::Fail("the name is empty");
  if (storedName.find('\\') != std::string_view::npos)
    return Status::Fail("the name holds a backslash");
  if (storedName.front() == '/') return Status::Fail("the name is absolute");
  if (StartsWithDrive(storedName)) return Status::Fail("the name starts with a drive");
  EntryPath path;
  path.directoryEntry = storedName.back() == '/';
  std::size_t start = 0;
  // With "a/" the second round starts at 2, the name's size, and finds an empty component that is
  // dropped. The last round sets start to size + 1, which ends the loop.
  while (start <= storedName.size()) {
    std::size_t end = storedName.find('/', start);
    if (end == std::string_view::npos) end = storedName.size();
    std::string_view component = storedName.substr(start, end - start);
    // Refused even where the path would come back below the target, as in "a/../b".
    if (component == "..") return Status::Fail("the name leads out of the target directory");
    if (!component.empty() && component != ".") path.components.emplace_back(component);
    start = end + 1;
  }
  if (path.components.empty()) return Status::Fail("the name names no file");
  return path;
}

}  // namespace bakrun::pkzip
