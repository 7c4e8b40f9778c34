#pragma once
// Where an entry may be restored: its stored name as path components below the target
// directory, or why the name is refused. A name is refused when it could lead anywhere
// but below the target: an absolute name, a drive ("C:..."), a ".." component, or a
// backslash (a DOS separator on a DOS archive, a legal name byte here: either way it
// would not mean what it says). Empty and "." components are dropped, so "a//./b" is
// "a/b"; a name left without components is refused too.

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bakrun::pkzip {

struct EntryPath {
  std::vector<std::string> components;  // at least one; none is "", "." or ".."
  bool directoryEntry = false;          // the stored name ends with '/'

  // "a/b/c": the components joined, for messages and for telling names apart.
  std::string Joined() const;
};

platform::Result<EntryPath> SafeEntryPath(std::string_view storedName);

}  // namespace bakrun::pkzip
