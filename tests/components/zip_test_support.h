#pragma once
// What the ZIP information tests share: a scratch directory, running the outside tools
// that make and list archives (Info-ZIP zip, Python's zipfile), and the listing of an
// archive as a table of text rows, so that two listings compare with one EXPECT_EQ.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "components/zip_info.h"
#include "support/fake_host.h"

namespace bakrun::components::testing {

// A fresh directory under the system's temporary directory, removed at the end.
using ScratchDir = bakrun::testing::TempDir;

struct CommandResult {
  int exitStatus = -1;
  std::string output;  // standard output
};
// Runs a command line through the shell.
CommandResult RunShell(const std::string& commandLine);
// A shell word that stands for the text exactly.
std::string ShellQuote(const std::string& text);
// Runs `python3 -c program args...`.
CommandResult RunPython(const std::string& program, const std::vector<std::string>& args = {});

// One row per entry: name (hex), CRC, compressed size, size, method, date, time,
// comment (hex), tab-separated; the form tests/components/zip_listing.py writes.
using ListingRows = std::vector<std::string>;
ListingRows ComponentRows(const ZipInfo& info);
std::string Hex(const std::string& bytes);

struct PythonListing {
  bool listed = false;
  std::string reason;  // why zipfile refused it
  ListingRows rows;
};
// zipfile's listing of each archive, keyed by its host path as given.
std::map<std::string, PythonListing> PythonListings(
    const std::vector<std::filesystem::path>& archives);

}  // namespace bakrun::components::testing
