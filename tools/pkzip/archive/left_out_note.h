#pragma once
// Leaves the note of the special files a run left out on the archive it wrote
// (components/archive_note.h), or takes it away when there were none.

#include <cstdint>
#include <filesystem>

namespace bakrun::pkzip {

// The archive's file past any link; nothing happens when it is gone or no regular file,
// or when its file system keeps no extended attributes.
void LeaveLeftOutNote(const std::filesystem::path& archive, std::uint64_t specialFiles);

}  // namespace bakrun::pkzip
