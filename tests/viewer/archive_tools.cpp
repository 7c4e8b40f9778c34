/*
 * Runs shell commands and Python programs inside a given directory and reduces the outcome to
 * success or failure.
 */
#include "viewer/archive_tools.h"

#include <cstdlib>
#include <fstream>

namespace bakrun::testing {
namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// The parentheses keep a command such as "a; b" wholly behind the cd: if that fails, neither part
// runs.
bool RunIn(const std::filesystem::path& directory, const std::string& command) {
  const std::string line = "cd " + Quoted(directory.string()) + " && ( " + command + " )";
  return std::system(line.c_str()) == 0;
}

bool RunPythonIn(const std::filesystem::path& directory, const std::string& program) {
  const std::filesystem::path script = directory / "make_archive.py";
  {
    // The inner scope closes the stream, so the script is fully written before Python reads it.
    std::ofstream out(script, std::ios::binary);
    out << program;
  }
  bool ran = RunIn(directory, "python3 -W ignore " + Quoted(script.string()));
  std::filesystem::remove(script);
  return ran;
}

}  // namespace bakrun::testing
