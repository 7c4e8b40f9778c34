#pragma once
// The DOS path that names a host path to the built programs.

#include <filesystem>
#include <string>

namespace bakrun::testing {

// Through the drive table the programs read beside themselves (drives.cfg in the program
// directory); without one, drive C: is the host root. Throws when no drive holds the path,
// which fails the test that asked.
std::string DosPathOf(const std::filesystem::path& host);

}  // namespace bakrun::testing
