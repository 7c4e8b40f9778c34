#pragma once
// Making the archives the viewer tests list: with Info-ZIP zip where it can make them,
// with Python's zipfile where it cannot (duplicate names, entry comments, an archive with
// no entries).

#include <filesystem>
#include <string>

namespace bakrun::testing {

// Runs a shell command in the directory; true when it exits with status 0.
bool RunIn(const std::filesystem::path& directory, const std::string& command);

// Runs a Python program in the directory; true when it exits with status 0.
bool RunPythonIn(const std::filesystem::path& directory, const std::string& program);

}  // namespace bakrun::testing
