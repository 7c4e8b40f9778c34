#pragma once
// What `rclone lsjson` prints about files at a destination: an array of objects, one a
// file, or a single object with --stat. Only the fields the off-site copy uses are read
// (Name, Size, IsDir, Hashes); every other field is skipped, whatever its kind. The text
// comes from outside the program, so anything that is not such JSON is refused whole.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bakrun::backup {

struct RemoteEntry {
  std::string name;
  std::uint64_t size = 0;
  bool sizeKnown = true;  // rclone gives -1 for a directory, or a size it does not know
  bool isDirectory = false;
  std::map<std::string, std::string> hashes;  // hash type ("md5") to lower-case hex
};

// The entries of the listing, or of the one object of --stat; none for other text.
std::optional<std::vector<RemoteEntry>> ParseRcloneListing(std::string_view json);

}  // namespace bakrun::backup
