// End to end: the built dossession, without a display, on a PIF and a batch file in a
// temporary program directory. Paths in the scripts are C:\ paths, which are host paths.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "session/batch_interpreter.h"
#include "session/pif.h"
#include "session/temp_tree.h"

namespace bakrun::session {
namespace {

using testing::TempTree;

const std::string kDossession = std::string(BAKRUN_PROGRAM_DIR) + "/dossession";
const std::string kBuiltPif = std::string(BAKRUN_PROGRAM_DIR) + "/bakrun.pif";

std::string DosPath(const std::filesystem::path& host) {
  std::string dos = "C:" + host.string();
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

// Puts {ROOT} (the host directory) and {DOS} (its DOS path) into a text.
std::string Expand(std::string text, const TempTree& tree) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{DOS}", DosPath(tree.Root())},
                            {"{ROOT}", tree.Root().string()}}) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs dossession in `directory` with no display, as a cron job would.
Outcome RunSession(const TempTree& tree, const std::string& arguments) {
  TempTree capture;
  std::string command = "cd '" + tree.Root().string() +
                        "' && env -u DISPLAY -u WAYLAND_DISPLAY ARGV_HELPER_SHOW_CWD=1 '" +
                        kDossession + "' " + arguments + " >'" + capture.Path("out").string() +
                        "' 2>'" + capture.Path("err").string() + "' </dev/null";
  int wait = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  outcome.out = capture.Read("out");
  outcome.err = capture.Read("err");
  return outcome;
}

void PutBuiltPif(const TempTree& tree) {
  std::filesystem::copy_file(kBuiltPif, tree.Path("bakrun.pif"));
}

// The script Bakrun writes for the directory DATA\WORK, archiver in the program directory.
const char* kBakrunScript =
    "copy {DOS}\\WORK.zip {DOS}\\DATA\\WORK\r\n"
    "{DOS}\\PKZIP -pr {DOS}\\WORK.zip {DOS}\\DATA\\WORK\\*.* \r\n"
    "del {DOS}\\DATA\\WORK\\WORK.zip\r\n"
    "Pause\r\n";

struct SessionCase {
  const char* name;
  std::function<void(const TempTree&)> setup;
  std::string arguments;
  int status;
  std::string out;          // exactly
  std::string errContains;  // empty: nothing on standard error
  std::vector<std::string> present = {};
  std::vector<std::string> gone = {};
};
void PrintTo(const SessionCase& c, std::ostream* os) {
  *os << c.name;
}

class Dossession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(Dossession, RunsTheSessionWithoutADisplay) {
  const SessionCase& c = GetParam();
  TempTree tree;
  c.setup(tree);
  Outcome outcome = RunSession(tree, Expand(c.arguments, tree));
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, Expand(c.out, tree));
  if (c.errContains.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_NE(outcome.err.find(c.errContains), std::string::npos) << outcome.err;
  }
  for (const std::string& name : c.present) EXPECT_TRUE(tree.Has(name)) << name;
  for (const std::string& name : c.gone) EXPECT_FALSE(tree.Has(name)) << name;
}

void BakrunJob(const TempTree& tree, bool oldArchive) {
  PutBuiltPif(tree);
  tree.Put("BAKRUN.bat", Expand(kBakrunScript, tree));
  tree.Put("DATA/WORK/a.txt", "a");
  if (oldArchive) tree.Put("WORK.zip", "old archive");
  tree.PutProgram("PKZIP.EXE", SESSION_ARGV_HELPER);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Dossession,
    ::testing::Values(
        SessionCase{"BackupJobWithOldArchive",
                    [](const TempTree& t) { BakrunJob(t, true); },
                    // Started as "BAKRUN.pif": the file on disk is bakrun.pif.
                    "--style=1 '{ROOT}/BAKRUN.pif'",
                    0,
                    "\n{DOS}>copy {DOS}\\WORK.zip {DOS}\\DATA\\WORK\n"
                    "        1 file(s) copied\n"
                    "\n{DOS}>{DOS}\\PKZIP -pr {DOS}\\WORK.zip {DOS}\\DATA\\WORK\\*.* \n"
                    "cwd: {ROOT}\n-pr\n{DOS}\\WORK.zip\n{DOS}\\DATA\\WORK\\*.*\n"
                    "\n{DOS}>del {DOS}\\DATA\\WORK\\WORK.zip\n"
                    "\n{DOS}>Pause\nPress any key to continue . . .\n",
                    "",
                    {"WORK.zip", "DATA/WORK/a.txt"},
                    {"DATA/WORK/WORK.zip"}},
        SessionCase{"FirstBackupWithoutOldArchive", [](const TempTree& t) { BakrunJob(t, false); },
                    "--style=2 '{ROOT}/bakrun.pif'", 0,
                    "\n{DOS}>copy {DOS}\\WORK.zip {DOS}\\DATA\\WORK\n"
                    "File not found - {DOS}\\WORK.zip\n"
                    "        0 file(s) copied\n"
                    "\n{DOS}>{DOS}\\PKZIP -pr {DOS}\\WORK.zip {DOS}\\DATA\\WORK\\*.* \n"
                    "cwd: {ROOT}\n-pr\n{DOS}\\WORK.zip\n{DOS}\\DATA\\WORK\\*.*\n"
                    "\n{DOS}>del {DOS}\\DATA\\WORK\\WORK.zip\n"
                    "File not found\n"
                    "\n{DOS}>Pause\nPress any key to continue . . .\n",
                    ""},
        SessionCase{"StartupDirectoryOfThePif",
                    [](const TempTree& t) {
                      Pif pif = BakrunPif();
                      pif.startupDirectory = DosPath(t.Path("JOB"));
                      pif.programFile = "RUN.BAT";
                      pif.closeOnExit = false;
                      ASSERT_TRUE(WritePif(t.Path("job.pif"), pif));
                      t.Put("JOB/RUN.BAT", "@ECHO OFF\r\nARGS x\r\n");
                      t.PutProgram("JOB/ARGS.EXE", SESSION_ARGV_HELPER);
                    },
                    "'{ROOT}/job.pif'", 0, "cwd: {ROOT}/JOB\nx\n", ""},
        SessionCase{"AFailingProgramMarksTheSessionButTheScriptGoesOn",
                    [](const TempTree& t) {
                      PutBuiltPif(t);
                      t.Put("BAKRUN.bat", "@ECHO OFF\r\nARGS --exit 4\r\nECHO after\r\n");
                      t.PutProgram("ARGS.EXE", SESSION_ARGV_HELPER);
                    },
                    "--style=2 '{ROOT}/bakrun.pif'", kProgramFailedStatus, "cwd: {ROOT}\nafter\n",
                    ""},
        SessionCase{"TheScriptJustWrittenWinsOverAStaleTwinInOtherCase",
                    [](const TempTree& t) {
                      PutBuiltPif(t);
                      t.Put("BAKRUN.BAT", "@ECHO stale\r\n");
                      t.Put("BAKRUN.bat", "@ECHO fresh\r\n");
                    },
                    "--style=2 '{ROOT}/bakrun.pif'", 0, "fresh\n", ""},
        SessionCase{"AMissingProgramMarksTheSessionToo",
                    [](const TempTree& t) {
                      PutBuiltPif(t);
                      t.Put("BAKRUN.bat", "@ECHO OFF\r\nNOSUCH x\r\nECHO after\r\n");
                    },
                    "--style=2 '{ROOT}/bakrun.pif'", kProgramFailedStatus,
                    "Bad command or file name\nafter\n", ""},
        SessionCase{"MissingBatchFile", [](const TempTree& t) { PutBuiltPif(t); },
                    "--style=2 '{ROOT}/bakrun.pif'", 1, "", "cannot find BAKRUN.bat"},
        SessionCase{"BrokenPif", [](const TempTree& t) { t.Put("bakrun.pif", "hello"); },
                    "--style=2 '{ROOT}/bakrun.pif'", 1, "", "not a Windows PIF"},
        SessionCase{"MissingPif", [](const TempTree&) {}, "--style=2 '{ROOT}/bakrun.pif'", 1, "",
                    "cannot open"},
        SessionCase{"WrongStyle", [](const TempTree& t) { PutBuiltPif(t); },
                    "--style=3 '{ROOT}/bakrun.pif'", 2, "", "usage"},
        SessionCase{"NoPifNamed", [](const TempTree&) {}, "--style=1", 2, "", "usage"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bakrun::session
