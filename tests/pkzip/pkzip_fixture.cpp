/*
 * Runs PKZIP.EXE and the Info-ZIP tools as child processes for the tests, and makes the trees they
 * work on. Arguments go out as a vector through RunProgram, and what comes back is either the
 * ProgramRun itself or values parsed from its output. The temporary directory is the shared state:
 * trees are written there, Dos() names it to PKZIP.EXE, and it is the default working directory.
 * The text and byte generators are seeded, so a test can make the same content again.
 */
#include "pkzip_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "platform/dos_text.h"

namespace fs = std::filesystem;

namespace bakrun::testing {
std::string PkzipTest::Dos(const std::string& relative) const {
  std::string dosRelative = relative;
  for (char& c : dosRelative) c = c == '/' ? '\\' : c;
  return platform::JoinDos(DosPathOf(temp.path()), dosRelative);
}

std::vector<std::string> PkzipTest::PkzipCommand(const std::vector<std::string>& words) {
  std::vector<std::string> argv{PKZIP_EXE};
  argv.insert(argv.end(), words.begin(), words.end());
  return argv;
}

ProgramRun PkzipTest::Pkzip(const std::vector<std::string>& words,
                            const fs::path& workingDirectory) const {
  return RunProgram(
      {.argv = PkzipCommand(words),
       .workingDirectory = workingDirectory.empty() ? temp.path() : workingDirectory});
}

bool PkzipTest::PkzipBoundByPermissions(const std::vector<std::string>& words,
                                        ProgramRun& run) const {
  std::vector<std::string> argv = PkzipCommand(words);
  if (::geteuid() == 0) {
    // util-linux's setpriv drops them from the bounding set before it runs PKZIP.EXE.
    if (RunProgram({.argv = {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "true"}})
            .status != 0) {
      // run is left untouched here, so a caller must look at the result before reading it.
      return false;
    }
    // Goes in front of PKZIP_EXE: setpriv becomes the program that is started and the rest its
    // command.
    argv.insert(argv.begin(), {"setpriv", "--bounding-set=-dac_override,-dac_read_search"});
  }
  run = RunProgram({.argv = argv, .workingDirectory = temp.path()});
  return true;
}

void PkzipTest::WriteTree() const {
  temp.Write("tree/top.txt", CompressibleText(20000));
  temp.Write("tree/empty.dat", "");
  temp.Write("tree/name with spaces.txt", "spaces in the name\r\n");
  temp.Write("tree/Grüße café.txt", "Grüße aus dem Café\r\n");
  temp.Write("tree/random.bin", RandomBytes(std::size_t{64} * 1024));
  // Another seed than top.txt: with the same one this text would be just the first 5000 bytes of
  // that file.
  temp.Write("tree/Sub/inner.txt", CompressibleText(5000, 2));
  temp.Write("tree/Sub/notes.TXT", "upper-case extension\r\n");
  temp.Write("tree/Sub/Deeper/leaf.txt", "leaf\r\n");
}

bool PkzipTest::UnzipTestPasses(const fs::path& archive, std::string* report) {
  ProgramRun run = RunProgram({.argv = {"unzip", "-t", archive.string()}});
  if (report) *report = run.out + run.err;
  return run.status == 0;
}

std::map<std::string, ZipEntry> PkzipTest::ZipEntries(const fs::path& archive) {
  // zipinfo's long form:
  // "-rw-r--r--  6.3 unx    20000 tx     5321 defN 26-Dec-30 04:24 name".
  ProgramRun run = RunProgram({.argv = {"zipinfo", "-l", archive.string()}});
  std::map<std::string, ZipEntry> entries;
  std::istringstream lines(run.out);
  std::string line;
  auto number = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string permissions, version, system, size, type, compressed, method, date, time;
    if (!(fields >> permissions >> version >> system >> size >> type >> compressed >> method >>
          date >> time))
      continue;
    // Lets through entry lines alone: "Archive:" has 8 characters, not 10. The digit checks also
    // keep std::stoull from throwing on a word.
    if (permissions.size() != 10 || !number(size) || !number(compressed)) continue;
    std::string name;
    // The name is the rest of the line, since >> would cut "name with spaces.txt" down to "name".
    std::getline(fields >> std::ws, name);
    entries[name] = ZipEntry{std::stoull(size), std::stoull(compressed), method};
  }
  return entries;
}

std::string PkzipTest::UnzipContent(const fs::path& archive, const std::string& entry) {
  // unzip takes the entry name as a wildcard pattern: brackets would need quoting; our
  // names have none.
  return RunProgram({.argv = {"unzip", "-p", archive.string(), entry}}).out;
}

std::string CompressibleText(std::size_t size, unsigned seed) {
  static const char* words[] = {"backup", "schedule", "archive", "directory", "track", "zip",
                                "the",    "of",       "and",     "job",       "file",  "daily"};
  // The standard fixes the sequence of mt19937, and % is used instead of a distribution, whose
  // results may differ between libraries.
  std::mt19937 random(seed);
  std::string text;
  // The last round starts below size and adds at most 9 + 2 + 3 = 14 bytes ("directory", a line
  // end, "999"), so 16 spare bytes avoid a reallocation.
  text.reserve(size + 16);
  while (text.size() < size) {
    text += words[random() % 12];
    text += (random() % 9 == 0) ? "\r\n" : " ";
    if (random() % 7 == 0) text += std::to_string(random() % 1000);
  }
  text.resize(size);
  return text;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> TemporaryFilesBelow(const fs::path& directory) {
  std::vector<std::string> temporary;
  for (const std::string& file : FilesBelow(directory)) {
    std::string name = fs::path(file).filename().string();
    // The dot after ".zip" matters: "OUT.zip" is no match, "OUT.zip.a1b2c3" is.
    if (name.starts_with(".pkzip-") || name.find(".zip.") != std::string::npos)
      temporary.push_back(file);
  }
  return temporary;
}

std::vector<std::string> FilesBelow(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file())
      names.push_back(entry.path().lexically_relative(directory).string());
  }
  // Directory iteration has no specified order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace bakrun::testing
