#pragma once
// What PKZIP.EXE leaves on the archive of a backup for the job that ran it, beside the
// record of its directory: how many special files (FIFOs, sockets, devices) its scan left
// out, as they hold no data to store. It is an extended attribute of the archive's file,
// never a byte of the ZIP data, its value the count in decimal; an add run that left none
// out takes it away. The job's line in the run log says the count.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bakrun::components {

inline constexpr const char* kLeftOutNoteName = "user.bakrun.special_files_left_out";

std::string LeftOutNote(std::uint64_t specialFiles);
// The count a note holds; nullopt when it is no such note.
std::optional<std::uint64_t> SpecialFilesInNote(std::string_view note);

}  // namespace bakrun::components
