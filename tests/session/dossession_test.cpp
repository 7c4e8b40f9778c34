// End to end: the built dossession, without a display, on a PIF and a batch file in a
// temporary program directory. Paths in the scripts are C:\ paths, which are host paths.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "session/batch_interpreter.h"
#include "session/pif.h"
#include "session/temp_tree.h"
#include "support/dos_path.h"
#include "support/run_program.h"

namespace bakrun::session {
namespace {

using bakrun::testing::DosPathOf;
using bakrun::testing::ProgramRun;
using testing::TempTree;

// The cases start the executable the build produced, so a change to the sources shows here only
// after dossession itself has been rebuilt.
const std::string kDossession = std::string(BAKRUN_PROGRAM_DIR) + "/dossession";
// The PIF comes from the build as well. Its program file is BAKRUN.bat with no start-up directory,
// which is why most setups below only have to put a script of that name beside it.
const std::string kBuiltPif = std::string(BAKRUN_PROGRAM_DIR) + "/bakrun.pif";

// Puts {ROOT} (the host directory) and {DOS} (its DOS path) into a text.
std::string Expand(std::string text, const TempTree& tree) {
  // Each placeholder is handled in a pass of its own over the whole text, so both may stand in one
  // string and each may occur several times, as {DOS} does in nearly every line of the script
  // below.
  for (auto [key, value] : {std::pair<std::string, std::string>{"{DOS}", DosPathOf(tree.Root())},
                            {"{ROOT}", tree.Root().string()}}) {
    // The search starts again at the front after every replacement and stops when the key is no
    // longer found. This ends only because neither path contains the key it replaces; a value
    // holding its own placeholder would keep the loop running forever.
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

// Runs dossession in the tree's root with no display, as a cron job would.
ProgramRun RunSession(const TempTree& tree, const std::vector<std::string>& arguments) {
  // The program's own path goes first, as argv[0]. The arguments follow with their placeholders
  // filled in, so a case table built before any tree exists can still name "{ROOT}/bakrun.pif".
  std::vector<std::string> argv{kDossession};
  for (const std::string& argument : arguments) argv.push_back(Expand(argument, tree));
  // The environment variable reaches the argv helper through the session and accounts for the
  // "cwd:" line at the head of the helper's output. That line lets the cases check which directory
  // a program was started in, not only which arguments it received.
  return bakrun::testing::RunProgram({.argv = argv,
                                      .workingDirectory = tree.Root(),
                                      .environment = {{"ARGV_HELPER_SHOW_CWD", "1"}},
                                      .display = false});
}

// The copy is made without an overwrite option, so it throws if the tree already holds a
// bakrun.pif. Call it once per tree, and not after BakrunJob, which calls it too.
void PutBuiltPif(const TempTree& tree) {
  std::filesystem::copy_file(kBuiltPif, tree.Path("bakrun.pif"));
}

// The script Bakrun writes for the directory DATA\WORK, archiver in the program directory.
const char* kBakrunScript =
    "copy {DOS}\\WORK.zip {DOS}\\DATA\\WORK\r\n"
    "{DOS}\\PKZIP -pr {DOS}\\WORK.zip {DOS}\\DATA\\WORK\\*.* \r\n"
    "del {DOS}\\DATA\\WORK\\WORK.zip\r\n"
    "Pause\r\n";

// One row of the table: what to put in the tree, how to start the session and all that must be
// seen afterwards. Only arguments and out are expanded by the test; a script with placeholders has
// to be expanded in setup, and errContains, present, gone and report are compared as they stand.
struct SessionCase {
  const char* name;
  std::function<void(const TempTree&)> setup;
  std::vector<std::string> arguments;
  int status;
  std::string out;          // exactly
  std::string errContains;  // empty: nothing on standard error
  // Both lists hold names relative to the tree's root. They are checked after the session has
  // ended, and a row that leaves them out checks no files beyond the report.
  std::vector<std::string> present = {};
  std::vector<std::string> gone = {};
  // BAKRUN.sts, the session's report beside the script, exactly; empty: none written.
  std::string report = {};
};
void PrintTo(const SessionCase& c, std::ostream* os) {
  *os << c.name;
}

class Dossession : public ::testing::TestWithParam<SessionCase> {};

// The order is fixed: the tree is filled, the session runs to its end, and only then are status,
// output and files compared. Most checks are EXPECTs, so one run shows a wrong status together
// with the output that explains it.
TEST_P(Dossession, RunsTheSessionWithoutADisplay) {
  const SessionCase& c = GetParam();
  TempTree tree;
  c.setup(tree);
  ProgramRun outcome = RunSession(tree, c.arguments);
  EXPECT_EQ(outcome.status, c.status);
  // The whole of standard output must match, including blank lines and the space after "*.*" in
  // the echoed command. A new message from the session therefore breaks these rows even when its
  // work is right.
  EXPECT_EQ(outcome.out, Expand(c.out, tree));
  // An empty errContains is a demand of its own: standard error must then be empty. Otherwise the
  // text may stand anywhere in it, and the full standard error is printed when it is not found.
  if (c.errContains.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_NE(outcome.err.find(c.errContains), std::string::npos) << outcome.err;
  }
  for (const std::string& name : c.present) EXPECT_TRUE(tree.Has(name)) << name;
  for (const std::string& name : c.gone) EXPECT_FALSE(tree.Has(name)) << name;
  // Leaving the report out of a row asserts that no BAKRUN.sts exists in the root. A row whose
  // session does write one must give its exact text, CR LF line ends included.
  if (c.report.empty()) {
    EXPECT_FALSE(tree.Has("BAKRUN.sts"));
  } else {
    ASSERT_TRUE(tree.Has("BAKRUN.sts"));
    // Reading the report would follow a link and could find the right text in the wrong file. The
    // path itself is therefore tested first: it must no longer be a link.
    EXPECT_FALSE(std::filesystem::is_symlink(tree.Path("BAKRUN.sts")));
    EXPECT_EQ(tree.Read("BAKRUN.sts"), c.report);
  }
  // Only the row with the planted link creates outside.txt. Its text must be unchanged, which
  // shows that the report was not written through the link.
  if (tree.Has("outside.txt")) {
    EXPECT_EQ(tree.Read("outside.txt"), "the user's own");
  }
}

void BakrunJob(const TempTree& tree, bool oldArchive) {
  PutBuiltPif(tree);
  tree.Put("BAKRUN.bat", Expand(kBakrunScript, tree));
  tree.Put("DATA/WORK/a.txt", "a");
  if (oldArchive) tree.Put("WORK.zip", "old archive");
  tree.PutProgram("PKZIP.EXE", SESSION_ARGV_HELPER);
}

// The statuses fall into four groups. 0 is a session in which all went well, and
// kProgramFailedStatus one that ran to its end although a command failed. 1 means the PIF or its
// batch file could not be found or read, and 2 a wrong command line. Rows with 1 or 2 expect no
// standard output and no report. The function at the end turns each row's name into the test's
// name, so names must be unique and made of characters GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Dossession,
    ::testing::Values(
        SessionCase{.name = "BackupJobWithOldArchive",
                    .setup = [](const TempTree& tree) { BakrunJob(tree, true); },
                    // Started as "BAKRUN.pif": the file on disk is bakrun.pif.
                    .arguments = {"--style=1", "{ROOT}/BAKRUN.pif"},
                    .status = 0,
                    .out = "\n{DOS}>copy {DOS}\\WORK.zip {DOS}\\DATA\\WORK\n"
                           "        1 file(s) copied\n"
                           "\n{DOS}>{DOS}\\PKZIP -pr {DOS}\\WORK.zip {DOS}\\DATA\\WORK\\*.* \n"
                           "cwd: {ROOT}\n-pr\n{DOS}\\WORK.zip\n{DOS}\\DATA\\WORK\\*.*\n"
                           "\n{DOS}>del {DOS}\\DATA\\WORK\\WORK.zip\n"
                           "\n{DOS}>Pause\nPress any key to continue . . .\n",
                    .errContains = "",
                    .present = {"WORK.zip", "DATA/WORK/a.txt"},
                    .gone = {"DATA/WORK/WORK.zip"},
                    .report = "session ended\r\nprogram exit 0\r\n"},
        SessionCase{.name = "FirstBackupWithoutOldArchive",
                    .setup = [](const TempTree& tree) { BakrunJob(tree, false); },
                    .arguments = {"--style=2", "{ROOT}/bakrun.pif"},
                    .status = 0,
                    .out = "\n{DOS}>copy {DOS}\\WORK.zip {DOS}\\DATA\\WORK\n"
                           "File not found - {DOS}\\WORK.zip\n"
                           "        0 file(s) copied\n"
                           "\n{DOS}>{DOS}\\PKZIP -pr {DOS}\\WORK.zip {DOS}\\DATA\\WORK\\*.* \n"
                           "cwd: {ROOT}\n-pr\n{DOS}\\WORK.zip\n{DOS}\\DATA\\WORK\\*.*\n"
                           "\n{DOS}>del {DOS}\\DATA\\WORK\\WORK.zip\n"
                           "File not found\n"
                           "\n{DOS}>Pause\nPress any key to continue . . .\n",
                    .errContains = "",
                    .report = "session ended\r\nprogram exit 0\r\n"},
        SessionCase{.name = "StartupDirectoryOfThePif",
                    .setup =
                        [](const TempTree& tree) {
                          // This row starts from the standard PIF and changes three fields, so the
                          // script's name and directory can only come from the file written here.
                          // The session itself is started in the root, yet the helper must report
                          // {ROOT}/JOB.
                          Pif pif = BakrunPif();
                          pif.startupDirectory = DosPathOf(tree.Path("JOB"));
                          pif.programFile = "RUN.BAT";
                          pif.closeOnExit = false;
                          // An ASSERT leaves only the function it stands in, here the setup
                          // lambda. The test body would still go on and start the session, so a
                          // failed write is followed by further failures from the same row.
                          ASSERT_TRUE(WritePif(tree.Path("job.pif"), pif));
                          // ARGS is given without directory or extension and must be found as
                          // ARGS.EXE in the start-up directory. With echo off, the helper's two
                          // lines are the whole output.
                          tree.Put("JOB/RUN.BAT", "@ECHO OFF\r\nARGS x\r\n");
                          tree.PutProgram("JOB/ARGS.EXE", SESSION_ARGV_HELPER);
                        },
                    .arguments = {"{ROOT}/job.pif"},
                    .status = 0,
                    .out = "cwd: {ROOT}/JOB\nx\n",
                    .errContains = ""},
        SessionCase{.name = "AFailingProgramMarksTheSessionButTheScriptGoesOn",
                    .setup =
                        [](const TempTree& tree) {
                          PutBuiltPif(tree);
                          // The helper takes "--exit 4" as an order to end with status 4 and does
                          // not print it. The 4 appears in the report, while dossession itself
                          // ends with kProgramFailedStatus, and "after" shows that the script was
                          // not cut short.
                          tree.Put("BAKRUN.bat", "@ECHO OFF\r\nARGS --exit 4\r\nECHO after\r\n");
                          tree.PutProgram("ARGS.EXE", SESSION_ARGV_HELPER);
                        },
                    .arguments = {"--style=2", "{ROOT}/bakrun.pif"},
                    .status = kProgramFailedStatus,
                    .out = "cwd: {ROOT}\nafter\n",
                    .errContains = "",
                    .report = "session ended\r\nprogram exit 4\r\n"},
        // The report gives the last program's own status; the exit status still says that
        // one of them failed.
        SessionCase{.name = "TheReportGivesTheLastProgramsStatus",
                    .setup =
                        [](const TempTree& tree) {
                          PutBuiltPif(tree);
                          // Two different failures tell the last status from the first: 4 comes
                          // first and 18 last, and the report must say 18. The helper prints its
                          // directory once per run, so the expected output has two equal lines.
                          tree.Put("BAKRUN.bat",
                                   "@ECHO OFF\r\nARGS --exit 4\r\nARGS --exit 18\r\n");
                          tree.PutProgram("ARGS.EXE", SESSION_ARGV_HELPER);
                        },
                    .arguments = {"--style=2", "{ROOT}/bakrun.pif"},
                    .status = kProgramFailedStatus,
                    .out = "cwd: {ROOT}\ncwd: {ROOT}\n",
                    .errContains = "",
                    .report = "session ended\r\nprogram exit 18\r\n"},
        // A report planted as a link to another file is replaced, never written through.
        SessionCase{.name = "AReportLinkedElsewhereIsReplacedNotFollowed",
                    .setup =
                        [](const TempTree& tree) {
                          BakrunJob(tree, false);
                          tree.Put("outside.txt", "the user's own");
                          // The link has to be in place before the session starts. It points at a
                          // file that exists, so writing through it would succeed unnoticed if the
                          // text of outside.txt were not compared afterwards.
                          std::filesystem::create_symlink(tree.Path("outside.txt"),
                                                          tree.Path("BAKRUN.sts"));
                        },
                    .arguments = {"--quiet", "--style=2", "{ROOT}/bakrun.pif"},
                    .status = 0,
                    .out = "",
                    .errContains = "",
                    .present = {"outside.txt"},
                    .report = "session ended\r\nprogram exit 0\r\n"},
        SessionCase{.name = "ACopyThatFailsIsReported",
                    .setup =
                        [](const TempTree& tree) {
                          PutBuiltPif(tree);
                          tree.Put("old.zip", "old archive");
                          // The source exists, so only the missing target directory can make the
                          // copy fail. The report then has a "copy failed" line in place of a
                          // program's status, and the output appears in spite of --quiet because
                          // the session failed.
                          tree.Put(
                              "BAKRUN.bat",
                              Expand("@ECHO OFF\r\ncopy {DOS}\\old.zip {DOS}\\NOSUCH\\DIR\\\r\n",
                                     tree));
                        },
                    .arguments = {"--quiet", "--style=2", "{ROOT}/bakrun.pif"},
                    .status = kProgramFailedStatus,
                    .out = "Path not found - {DOS}\\NOSUCH\\DIR\\\n        0 file(s) copied\n",
                    .errContains = "",
                    .report = "session ended\r\ncopy failed\r\n"},
        // Quiet: a good session says nothing at all (cron sends no mail); a failed one
        // shows all its output once it has ended.
        SessionCase{.name = "QuietSessionThatWorkedPrintsNothing",
                    .setup = [](const TempTree& tree) { BakrunJob(tree, true); },
                    .arguments = {"--quiet", "--style=2", "{ROOT}/bakrun.pif"},
                    .status = 0,
                    .out = "",
                    .errContains = "",
                    .present = {"WORK.zip"},
                    .gone = {"DATA/WORK/WORK.zip"},
                    .report = "session ended\r\nprogram exit 0\r\n"},
        SessionCase{.name = "QuietSessionThatFailedShowsItsOutput",
                    .setup =
                        [](const TempTree& tree) {
                          PutBuiltPif(tree);
                          // One line is echoed before the failure and one after it. Both must
                          // appear, in order, so the output held back has to include what came
                          // before anything went wrong.
                          tree.Put("BAKRUN.bat",
                                   "@ECHO OFF\r\nECHO before\r\nARGS --exit 4\r\nECHO after\r\n");
                          tree.PutProgram("ARGS.EXE", SESSION_ARGV_HELPER);
                        },
                    .arguments = {"--style=2", "--quiet", "{ROOT}/bakrun.pif"},
                    .status = kProgramFailedStatus,
                    .out = "before\ncwd: {ROOT}\nafter\n",
                    .errContains = "",
                    .report = "session ended\r\nprogram exit 4\r\n"},
        SessionCase{.name = "TheScriptJustWrittenWinsOverAStaleTwinInOtherCase",
                    .setup =
                        [](const TempTree& tree) {
                          PutBuiltPif(tree);
                          // This row needs a file system that tells upper from lower case;
                          // elsewhere the second Put would overwrite the first and nothing would
                          // be tested. The PIF says BAKRUN.bat, so the exact match must win. ECHO
                          // starts no program, and the report has no program line.
                          tree.Put("BAKRUN.BAT", "@ECHO stale\r\n");
                          tree.Put("BAKRUN.bat", "@ECHO fresh\r\n");
                        },
                    .arguments = {"--style=2", "{ROOT}/bakrun.pif"},
                    .status = 0,
                    .out = "fresh\n",
                    .errContains = "",
                    .report = "session ended\r\n"},
        SessionCase{.name = "AMissingProgramMarksTheSessionToo",
                    .setup =
                        [](const TempTree& tree) {
                          PutBuiltPif(tree);
                          // No file called NOSUCH exists, so there is no exit status to give and
                          // the report says "not-found" instead. The script still goes on to its
                          // next line.
                          tree.Put("BAKRUN.bat", "@ECHO OFF\r\nNOSUCH x\r\nECHO after\r\n");
                        },
                    .arguments = {"--style=2", "{ROOT}/bakrun.pif"},
                    .status = kProgramFailedStatus,
                    .out = "Bad command or file name\nafter\n",
                    .errContains = "",
                    .report = "session ended\r\nprogram not-found\r\n"},
        SessionCase{.name = "MissingBatchFile",
                    .setup = [](const TempTree& tree) { PutBuiltPif(tree); },
                    .arguments = {"--style=2", "{ROOT}/bakrun.pif"},
                    .status = 1,
                    .out = "",
                    .errContains = "cannot find BAKRUN.bat"},
        SessionCase{.name = "BrokenPif",
                    .setup = [](const TempTree& tree) { tree.Put("bakrun.pif", "hello"); },
                    .arguments = {"--style=2", "{ROOT}/bakrun.pif"},
                    .status = 1,
                    .out = "",
                    .errContains = "not a Windows PIF"},
        SessionCase{.name = "MissingPif",
                    .setup = [](const TempTree&) {},
                    .arguments = {"--style=2", "{ROOT}/bakrun.pif"},
                    .status = 1,
                    .out = "",
                    .errContains = "cannot open"},
        SessionCase{.name = "WrongStyle",
                    .setup = [](const TempTree& tree) { PutBuiltPif(tree); },
                    .arguments = {"--style=3", "{ROOT}/bakrun.pif"},
                    .status = 2,
                    .out = "",
                    .errContains = "usage"},
        SessionCase{.name = "APauseTimeoutOfNoSeconds",
                    .setup = [](const TempTree& tree) { PutBuiltPif(tree); },
                    .arguments = {"--pause-timeout=0", "{ROOT}/bakrun.pif"},
                    .status = 2,
                    .out = "",
                    .errContains = "the pause timeout must be 1 to 86400 seconds, not 0"},
        SessionCase{.name = "APauseTimeoutThatIsNoNumber",
                    .setup = [](const TempTree& tree) { PutBuiltPif(tree); },
                    .arguments = {"--pause-timeout=60s", "{ROOT}/bakrun.pif"},
                    .status = 2,
                    .out = "",
                    .errContains = "not 60s"},
        SessionCase{.name = "NoPifNamed",
                    .setup = [](const TempTree&) {},
                    .arguments = {"--style=1"},
                    .status = 2,
                    .out = "",
                    .errContains = "usage"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace bakrun::session
