#pragma once
// Runs PKZIP.EXE on trees in a temporary directory and reads the archives back with
// Info-ZIP's unzip. The temporary directory is named to PKZIP as a DOS path through the
// same drive table that PKZIP.EXE reads beside itself (support/dos_path.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/dos_path.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace bakrun::testing {

struct ZipEntry {
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::string method;  // zipinfo's: "stor", "defN", "defX", ...
};

class PkzipTest : public ::testing::Test {
 protected:
  // The DOS path of a DOS path relative to the temporary directory ("tree\\*.*"; forward
  // slashes become backslashes).
  std::string Dos(const std::string& relative) const;
  std::string Dos(const char* relative) const { return Dos(std::string(relative)); }

  ProgramRun Pkzip(const std::vector<std::string>& words,
                   const std::filesystem::path& workingDirectory = {}) const;
  // PKZIP.EXE's command line, for StartedProgram or a wrapper.
  static std::vector<std::string> PkzipCommand(const std::vector<std::string>& words);
  // Runs PKZIP.EXE so that file permissions bind it even when the tests run as root (the
  // capabilities that override them are dropped); false when that cannot be arranged.
  bool PkzipBoundByPermissions(const std::vector<std::string>& words, ProgramRun& run) const;

  // The standard tree below "tree": top files, a subdirectory and a deeper one.
  void WriteTree() const;
  std::filesystem::path Host(const std::string& relative) const { return temp.path() / relative; }

  // Info-ZIP's view of an archive.
  static bool UnzipTestPasses(const std::filesystem::path& archive, std::string* report = nullptr);
  static std::map<std::string, ZipEntry> ZipEntries(const std::filesystem::path& archive);
  static std::string UnzipContent(const std::filesystem::path& archive, const std::string& entry);

  TempDir temp;
};

// Bytes that deflate shrinks well, and bytes that it cannot shrink.
std::string CompressibleText(std::size_t size, unsigned seed = 1);
std::string RandomBytes(std::size_t size, unsigned seed = 1);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// Names of every file below a directory, relative to it.
std::vector<std::string> FilesBelow(const std::filesystem::path& directory);

// Temporary files of PKZIP.EXE ("name.zip.XXXXXX" of libzip, ".pkzip-XXXXXX" of ours) below
// a directory: a run must never leave one behind.
std::vector<std::string> TemporaryFilesBelow(const std::filesystem::path& directory);

}  // namespace bakrun::testing
