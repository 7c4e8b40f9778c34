#include "pkzip_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/dos_text.h"

namespace fs = std::filesystem;

namespace bakrun::testing {
namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int Spawn(const std::vector<std::string>& argv, const fs::path& workingDirectory,
          const fs::path& out, const fs::path& err) {
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || ::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

int WaitStatus(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

fs::path ScratchFile(const char* tag) {
  static int counter = 0;
  return fs::temp_directory_path() /
         ("pkzip-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + tag);
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const fs::path& workingDirectory) {
  fs::path out = ScratchFile(".out"), err = ScratchFile(".err");
  ProgramRun run;
  run.status = WaitStatus(Spawn(argv, workingDirectory, out, err));
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

StartedProgram::StartedProgram(const std::vector<std::string>& argv,
                               const fs::path& workingDirectory, const fs::path& outputDirectory)
    : out_(outputDirectory / "started.out"), err_(outputDirectory / "started.err") {
  pid_ = Spawn(argv, workingDirectory, out_, err_);
}

void StartedProgram::Signal(int signal) const {
  ::kill(pid_, signal);
}

ProgramRun StartedProgram::Wait() {
  ProgramRun run;
  run.status = WaitStatus(pid_);
  run.out = ReadFile(out_);
  run.err = ReadFile(err_);
  return run;
}

PkzipTest::PkzipTest() {
  // The same drive table as PKZIP.EXE's, so that both name the temporary tree alike.
  (void)drives.LoadDriveTable(fs::path(BAKRUN_PROGRAM_DIR) / "drives.cfg");
}

std::string PkzipTest::Dos(const fs::path& host) const {
  auto dos = drives.ToDos(host);
  EXPECT_TRUE(dos.has_value()) << host;
  return dos.value_or("");
}

std::string PkzipTest::Dos(const std::string& relative) const {
  std::string dosRelative = relative;
  for (char& c : dosRelative) c = c == '/' ? '\\' : c;
  return platform::JoinDos(Dos(temp.path()), dosRelative);
}

std::vector<std::string> PkzipTest::PkzipCommand(const std::vector<std::string>& words) {
  std::vector<std::string> argv{PKZIP_EXE};
  argv.insert(argv.end(), words.begin(), words.end());
  return argv;
}

ProgramRun PkzipTest::Pkzip(const std::vector<std::string>& words,
                            const fs::path& workingDirectory) const {
  return RunProgram(PkzipCommand(words), workingDirectory.empty() ? temp.path() : workingDirectory);
}

bool PkzipTest::PkzipBoundByPermissions(const std::vector<std::string>& words,
                                        ProgramRun& run) const {
  std::vector<std::string> argv = PkzipCommand(words);
  if (::geteuid() == 0) {
    // util-linux's setpriv drops them from the bounding set before it runs PKZIP.EXE.
    if (RunProgram({"setpriv", "--bounding-set=-dac_override,-dac_read_search", "true"}).status !=
        0) {
      return false;
    }
    argv.insert(argv.begin(), {"setpriv", "--bounding-set=-dac_override,-dac_read_search"});
  }
  run = RunProgram(argv, temp.path());
  return true;
}

void PkzipTest::WriteTree() const {
  temp.Write("tree/top.txt", CompressibleText(20000));
  temp.Write("tree/empty.dat", "");
  temp.Write("tree/name with spaces.txt", "spaces in the name\r\n");
  temp.Write("tree/Grüße café.txt", "Grüße aus dem Café\r\n");
  temp.Write("tree/random.bin", RandomBytes(64 * 1024));
  temp.Write("tree/Sub/inner.txt", CompressibleText(5000, 2));
  temp.Write("tree/Sub/notes.TXT", "upper-case extension\r\n");
  temp.Write("tree/Sub/Deeper/leaf.txt", "leaf\r\n");
}

bool PkzipTest::UnzipTestPasses(const fs::path& archive, std::string* report) {
  ProgramRun run = RunProgram({"unzip", "-t", archive.string()});
  if (report) *report = run.out + run.err;
  return run.status == 0;
}

std::map<std::string, ZipEntry> PkzipTest::ZipEntries(const fs::path& archive) {
  // zipinfo's short form: "-rw-r--r--  6.3 unx    20000 tx defN 26-Dec-30 04:24 name".
  ProgramRun run = RunProgram({"zipinfo", "-s", archive.string()});
  std::map<std::string, ZipEntry> entries;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string permissions, version, system, size, type, method, date, time;
    if (!(fields >> permissions >> version >> system >> size >> type >> method >> date >> time))
      continue;
    if (permissions.size() != 10 || size.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::string name;
    std::getline(fields >> std::ws, name);
    entries[name] = ZipEntry{std::stoull(size), method};
  }
  return entries;
}

std::string PkzipTest::UnzipContent(const fs::path& archive, const std::string& entry) {
  // unzip takes the entry name as a wildcard pattern: brackets would need quoting; our
  // names have none.
  return RunProgram({"unzip", "-p", archive.string(), entry}).out;
}

std::string CompressibleText(std::size_t size, unsigned seed) {
  static const char* words[] = {"backup", "schedule", "archive", "directory", "track", "zip",
                                "the",    "of",       "and",     "job",       "file",  "daily"};
  std::mt19937 random(seed);
  std::string text;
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

std::vector<std::string> FilesBelow(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file())
      names.push_back(entry.path().lexically_relative(directory).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace bakrun::testing
