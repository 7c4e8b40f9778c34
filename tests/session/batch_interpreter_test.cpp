/*
 * Runs whole batch scripts on the fixture's temporary drive T: and compares what reaches the
 * console, and often the files left behind, with exact expectations. Three tables feed
 * parameterized suites: script to output, files before to files after, and program line to printed
 * words. Most tests go through Run, which writes TEST.BAT, interprets it and returns the console
 * text. Tests that need the interpreter itself, for ProgramFailed or a failing RunFile, build
 * their own on the same drive and console. The console is never emptied during a test, so exact
 * comparisons depend on a new fixture for each case.
 */
#include "session/batch_interpreter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "session/batch_fixture.h"

namespace bakrun::session {
namespace {

using testing::BatchTest;

// The cases are written with designated initializers, so a reordering of these fields breaks the
// table below.
struct ScriptCase {
  // Becomes part of the test's name through the lambda that closes the suite, so it must be unique
  // in its table and made of letters and digits.
  const char* name;
  // The complete file, line ends included, since the line ends are themselves under test.
  std::string script;
  // Everything on the console from the first line on. Lines end in a lone '\n' here, even where
  // the script uses "\r\n".
  std::string output;
};
// GoogleTest finds this by the argument's namespace, so it must stay beside the type. Without it a
// failing case would be printed as the raw bytes of the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) {
  *os << c.name;
}

class BatchScript : public BatchTest, public ::testing::WithParamInterface<ScriptCase> {};

// The fixture is constructed anew for each case, so neither files nor console text carry over from
// one script to the next.
TEST_P(BatchScript, PrintsWhatDosPrints) {
  // No key source is passed, so the interpreter gets a null one. The PAUSE case relies on this:
  // the prompt is followed by its line end and the script goes on without waiting.
  EXPECT_EQ(Run(GetParam().script), GetParam().output);
}

// A shown line is preceded by an empty line and the prompt: "echo hi" gives "\nT:\>echo hi\n" and
// then its own output "hi\n". In EchoState the line ECHO ON is not shown, because echo is still
// off when it is read, but the ECHO after it is. The Ctrl-Z script is cut into two literals
// because the E and C of ECHO are hex digits and would otherwise be read as part of the \x1A
// escape. In MissingProgramAndGoOn each of the four bad lines, down to the empty quoted name,
// gives one message.
INSTANTIATE_TEST_SUITE_P(
    Commands, BatchScript,
    ::testing::Values(
        ScriptCase{.name = "EchoText",
                   .script = "@ECHO OFF\r\nECHO Hello  world %PATH% & more\r\n",
                   .output = "Hello  world %PATH% & more\n"},
        ScriptCase{.name = "EchoDot",
                   .script = "@ECHO OFF\r\nECHO.\r\necho.text\r\nECHO:x\r\n",
                   .output = "\ntext\nx\n"},
        ScriptCase{.name = "EchoState",
                   .script = "@ECHO OFF\r\nECHO\r\nECHO ON\r\nECHO\r\n",
                   .output = "ECHO is off\n\nT:\\>ECHO\nECHO is on\n"},
        // With ECHO on each line is shown after the prompt; '@' hides one line.
        ScriptCase{.name = "EchoOnShowsLines",
                   .script = "echo hi\r\n@ECHO quiet\r\nREM note\r\n",
                   .output = "\nT:\\>echo hi\nhi\nquiet\n\nT:\\>REM note\n"},
        ScriptCase{.name = "EchoOffItselfShown",
                   .script = "ECHO OFF\r\nECHO x\r\n",
                   .output = "\nT:\\>ECHO OFF\nx\n"},
        ScriptCase{.name = "RemIgnoresEverything",
                   .script = "@ECHO OFF\r\nREM copy a b | del *.* > x\r\nrem\r\n",
                   .output = ""},
        ScriptCase{.name = "BlankLinesAndLoneAt",
                   .script = "@ECHO OFF\r\n\r\n   \r\n\t\r\n@\r\nECHO x\r\n",
                   .output = "x\n"},
        ScriptCase{.name = "LoneCrLineEnds",
                   .script = "@ECHO OFF\rECHO one\rECHO two",
                   .output = "one\ntwo\n"},
        ScriptCase{.name = "LoneLfLineEnds",
                   .script = "@ECHO OFF\nECHO one\n\nECHO two\n",
                   .output = "one\ntwo\n"},
        ScriptCase{.name = "MixedLineEnds",
                   .script = "@ECHO OFF\r\nECHO one\nECHO two\rECHO three\r\n",
                   .output = "one\ntwo\nthree\n"},
        ScriptCase{.name = "CtrlZEndsTheScript",
                   .script = "@ECHO OFF\r\nECHO one\r\n\x1A"
                             "ECHO two\r\n",
                   .output = "one\n"},
        ScriptCase{
            .name = "MissingProgramAndGoOn",
            .script = "@ECHO OFF\r\nT:\\NOPE.EXE a\r\nNOPE\r\nQ:\\X.EXE\r\n\"\"\r\nECHO after\r\n",
            .output = "Bad command or file name\nBad command or file name\n"
                      "Bad command or file name\nBad command or file name\nafter\n"},
        ScriptCase{.name = "QuoteInsideEchoMakesAProgramName",
                   .script = "@ECHO OFF\r\nECH\"O.hello\r\nECHO.done\r\n",
                   .output = "Bad command or file name\ndone\n"},
        ScriptCase{.name = "DirectoryIsNoProgram",
                   .script = "@ECHO OFF\r\nT:\\\r\nECHO after\r\n",
                   .output = "Bad command or file name\nafter\n"},
        ScriptCase{.name = "PauseWithoutKeyboardGoesOn",
                   .script = "@ECHO OFF\r\nPAUSE\r\nECHO after\r\n",
                   .output = "Press any key to continue . . .\nafter\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// COPY and DEL on real files: what is printed, and what the tree holds afterwards.
struct FileCase {
  const char* name;
  // Files bring their parent directories with them, so only a directory that starts out empty
  // needs an entry of its own.
  std::map<std::string, std::string> before;  // a name ending in '/' is a directory
  // Each line, the last one too, must end in "\r\n": the test appends its own ECHO directly behind
  // this text.
  std::string script;                         // after "@ECHO OFF"
  // Leaves out the closing "end" line, which the test adds to each expectation.
  std::string output;
  // Only the names listed here are looked at; a case that leaves other files behind does not fail
  // for it.
  std::map<std::string, std::string> after = {};  // files and their contents
  // Names are compared with their exact case. That is how the any-case copy shows that the new
  // file is called WORK.zip, as the source is, and not work.ZIP, as the command line had it.
  std::vector<std::string> gone = {};
};
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class BatchFiles : public BatchTest, public ::testing::WithParamInterface<FileCase> {};

// The closing ECHO shows that the script went on after the commands, whether they worked or
// printed an error.
TEST_P(BatchFiles, ChangeTheTreeAsDosWould) {
  const FileCase& c = GetParam();
  // The tree is filled before Run adds TEST.BAT to the root of T:. A wildcard on the root would
  // therefore match the running script too, which is why the wildcard cases work in
  // subdirectories.
  for (const auto& [name, bytes] : c.before) tree.Put(name, bytes);
  EXPECT_EQ(Run("@ECHO OFF\r\n" + c.script + "ECHO end\r\n"), c.output + "end\n");
  for (const auto& [name, bytes] : c.after) {
    EXPECT_TRUE(tree.Has(name)) << name;
    // Comparing contents as well as names catches a copy that creates its target but leaves it
    // empty or keeps the old bytes.
    EXPECT_EQ(tree.Read(name), bytes) << name;
  }
  for (const std::string& name : c.gone) EXPECT_FALSE(tree.Has(name)) << name;
}

// The count stands behind eight blanks. The line follows a COPY that got as far as looking for its
// source.
const std::string kCopied1 = "        1 file(s) copied\n";
// Comes after the message when the source is missing or the copy is refused. Errors in the command
// itself, such as a missing parameter, a bad switch or an unmapped drive, print their message
// without any count.
const std::string kCopied0 = "        0 file(s) copied\n";

INSTANTIATE_TEST_SUITE_P(
    CopyAndDelete, BatchFiles,
    ::testing::Values(
        FileCase{.name = "CopyIntoDirectoryKeepsName",
                 .before = {{"A/WORK.zip", "old"}, {"DATA/WORK/", ""}},
                 .script = "copy T:\\A\\WORK.zip T:\\DATA\\WORK\r\n",
                 .output = kCopied1,
                 .after = {{"DATA/WORK/WORK.zip", "old"}, {"A/WORK.zip", "old"}}},
        FileCase{.name = "CopyIntoDirectoryWithBackslash",
                 .before = {{"A/x.txt", "x"}, {"B/", ""}},
                 .script = "COPY T:\\A\\x.txt T:\\B\\\r\n",
                 .output = kCopied1,
                 .after = {{"B/x.txt", "x"}}},
        FileCase{.name = "CopyFindsSourceInAnyCaseAndKeepsItsName",
                 .before = {{"A/WORK.zip", "z"}, {"B/", ""}},
                 .script = "copy t:\\a\\work.ZIP t:\\b\r\n",
                 .output = kCopied1,
                 .after = {{"B/WORK.zip", "z"}},
                 .gone = {"B/work.ZIP"}},
        FileCase{.name = "CopyToNewName",
                 .before = {{"A/x.txt", "x"}},
                 .script = "COPY T:\\A\\x.txt T:\\A\\y.txt\r\n",
                 .output = kCopied1,
                 .after = {{"A/y.txt", "x"}}},
        FileCase{.name = "CopyReplacesExisting",
                 .before = {{"A/x.txt", "new"}, {"B/x.txt", "old"}},
                 .script = "COPY T:\\A\\x.txt T:\\B\r\n",
                 .output = kCopied1,
                 .after = {{"B/x.txt", "new"}}},
        FileCase{.name = "CopyToCurrentDirectory",
                 .before = {{"A/x.txt", "x"}},
                 .script = "COPY T:\\A\\x.txt\r\n",
                 .output = kCopied1,
                 .after = {{"x.txt", "x"}}},
        FileCase{.name = "CopyWildcardListsEachFile",
                 .before = {{"A/a.txt", "1"}, {"A/b.TXT", "2"}, {"A/c.doc", "3"}, {"B/", ""}},
                 .script = "COPY T:\\A\\*.txt T:\\B\r\n",
                 .output = "T:\\A\\a.txt\nT:\\A\\b.TXT\n        2 file(s) copied\n",
                 .after = {{"B/a.txt", "1"}, {"B/b.TXT", "2"}},
                 .gone = {"B/c.doc"}},
        FileCase{.name = "CopyQuotedNamesWithSpaces",
                 .before = {{"My Files/a b.txt", "ab"}, {"B/", ""}},
                 .script = "COPY \"T:\\My Files\\a b.txt\" \"T:\\B\"\r\n",
                 .output = kCopied1,
                 .after = {{"B/a b.txt", "ab"}}},
        FileCase{.name = "CopyNameWithShellCharacters",
                 .before = {{"A/x&y|z.txt", "s"}, {"B/", ""}},
                 .script = "COPY T:\\A\\x&y|z.txt T:\\B>out.txt\r\n",
                 .output = kCopied1,
                 .after = {{"B>out.txt", "s"}},
                 .gone = {"out.txt", "B/out.txt"}},
        FileCase{.name = "CopyMissingSource",
                 .before = {{"DATA/WORK/", ""}},
                 .script = "copy T:\\A\\WORK.zip T:\\DATA\\WORK\r\n",
                 .output = "File not found - T:\\A\\WORK.zip\n" + kCopied0,
                 .after = {},
                 .gone = {"DATA/WORK/WORK.zip"}},
        FileCase{.name = "CopyOntoItself",
                 .before = {{"A/x.txt", "x"}},
                 .script = "COPY T:\\A\\x.txt T:\\A\r\n",
                 .output = "File cannot be copied onto itself\n" + kCopied0,
                 .after = {{"A/x.txt", "x"}}},
        FileCase{.name = "CopyIntoMissingDirectory",
                 .before = {{"A/x.txt", "x"}},
                 .script = "COPY T:\\A\\x.txt T:\\NO\\\r\n",
                 .output = "Path not found - T:\\NO\\\n" + kCopied0,
                 .after = {},
                 .gone = {"NO"}},
        FileCase{
            .name = "CopyWrongUse",
            .before = {{"A/x.txt", "x"}},
            .script = "COPY\r\nCOPY a b c\r\nCOPY /Z a b\r\nCOPY Q:\\x T:\\A\r\n",
            .output = "Required parameter missing\nToo many parameters - c\nInvalid switch - /Z\n"
                      "Invalid drive\n"},
        FileCase{
            .name = "DelWildcard",
            .before = {{"D/a.tmp", "1"}, {"D/B.TMP", "2"}, {"D/c.txt", "3"}, {"D/sub.tmp/", ""}},
            .script = "DEL T:\\D\\*.tmp\r\n",
            .output = "",
            .after = {{"D/c.txt", "3"}},
            .gone = {"D/a.tmp", "D/B.TMP"}},
        FileCase{.name = "DelEverything",
                 .before = {{"D/a", "1"}, {"D/b.c", "2"}, {"D/sub/x", "3"}},
                 .script = "del T:\\D\\*.*\r\n",
                 .output = "",
                 .after = {{"D/sub/x", "3"}},
                 .gone = {"D/a", "D/b.c"}},
        FileCase{.name = "EraseOneFileInAnyCase",
                 .before = {{"D/WORK.zip", "1"}, {"D/keep.zip", "2"}},
                 .script = "erase t:\\d\\work.ZIP\r\n",
                 .output = "",
                 .after = {{"D/keep.zip", "2"}},
                 .gone = {"D/WORK.zip"}},
        FileCase{.name = "DelMissing",
                 .before = {{"D/a.txt", "1"}},
                 .script = "DEL T:\\D\\WORK.zip\r\nDEL T:\\D\\*.zip\r\n",
                 .output = "File not found\nFile not found\n",
                 .after = {{"D/a.txt", "1"}}},
        FileCase{.name = "DelRefusesDirectory",
                 .before = {{"D/a.txt", "1"}},
                 .script = "DEL T:\\D\r\nDEL\r\n",
                 .output = "Access denied - T:\\D\nRequired parameter missing\n",
                 .after = {{"D/a.txt", "1"}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Programs get exactly the words of the line, with nothing a shell would make of them.
struct ProgramCase {
  const char* name;
  // Stands between ECHO OFF and the closing ECHO; the test adds the line end.
  std::string line;
  // The helper prints each argument on a line of its own, so an empty argument shows as an empty
  // line.
  std::string output;
};
void PrintTo(const ProgramCase& c, std::ostream* os) {
  *os << c.name;
}

class BatchProgram : public BatchTest, public ::testing::WithParamInterface<ProgramCase> {};

// All cases share one set of files in the root, chosen so that the output tells which file was
// run.
TEST_P(BatchProgram, GetsTheWordsOfTheLine) {
  PutHelper("ARGS.EXE");
  // Holds the same program as ARGS.EXE, so when T:\PLAIN is turned down the reason is the missing
  // extension and not the contents.
  PutHelper("PLAIN");
  PutHelper("TOOL.EXE");
  // Prints "batch" where the EXE prints its arguments: "T:\TOOL z" giving "z" proves that the EXE
  // was preferred.
  tree.Put("TOOL.BAT", "@ECHO batch\r\n");
  PutHelper("FIRST.COM");
  // Plain text, so choosing it over FIRST.COM would give an execution error instead of the
  // argument "w".
  tree.Put("FIRST.EXE", "not a program");
  // The lookup finds this file by its extension, but starting it fails. The message must then name
  // the file and the reason, not claim a bad command.
  tree.Put("TEXT.EXE", "not a program");
  const ProgramCase& c = GetParam();
  EXPECT_EQ(Run("@ECHO OFF\r\n" + c.line + "\r\nECHO end\r\n"), c.output + "end\n");
  // A shell would have created the file g from ">g", so its absence shows that the line never
  // passed through one.
  for (const char* stray : {"g", "h", "out.txt"}) EXPECT_FALSE(tree.Has(stray)) << stray;
}

// The first case has ten words and so ten output lines: the empty quotes give an empty line, and
// x"y z"w stays one word, "xy zw". The blank at the end of the second case adds no empty argument.
// A program's exit status 3 is neither shown nor a reason to stop.
INSTANTIATE_TEST_SUITE_P(
    Programs, BatchProgram,
    ::testing::Values(
        ProgramCase{.name = "ShellCharactersStayText",
                    .line = "T:\\ARGS.EXE a&b \"c d\" e|f >g <h %PATH% \"\" x\"y z\"w &&del *.*",
                    .output = "a&b\nc d\ne|f\n>g\n<h\n%PATH%\n\nxy zw\n&&del\n*.*\n"},
        ProgramCase{.name = "ExeFoundWithoutExtensionInAnyCase",
                    .line = "t:\\args -pr T:\\W.zip T:\\D\\*.* ",
                    .output = "-pr\nT:\\W.zip\nT:\\D\\*.*\n"},
        ProgramCase{.name = "RelativeToCurrentDirectory", .line = "ARGS x", .output = "x\n"},
        ProgramCase{.name = "NameWithoutExtensionIsNoProgram",
                    .line = "T:\\PLAIN y",
                    .output = "Bad command or file name\n"},
        ProgramCase{.name = "ExeBeforeBat", .line = "T:\\TOOL z", .output = "z\n"},
        ProgramCase{.name = "ComBeforeExe", .line = "T:\\FIRST w", .output = "w\n"},
        ProgramCase{.name = "BatWhenNamed", .line = "T:\\TOOL.BAT", .output = "batch\n"},
        ProgramCase{.name = "StandardErrorIsShown",
                    .line = "T:\\ARGS --to-stderr oops",
                    .output = "oops\n"},
        ProgramCase{.name = "FailingProgramAndGoOn", .line = "T:\\ARGS --exit 3", .output = ""},
        ProgramCase{.name = "FileThatCannotRun",
                    .line = "T:\\TEXT",
                    .output = "Cannot execute T:\\TEXT.EXE: Permission denied\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// The copy line of a backup job writes into the backed-up directory, which another user
// may own: a link placed there under the archive's name must not lead the copy elsewhere.
TEST_F(BatchTest, CopyOntoASymbolicLinkIsRefusedAndTheLinkedFileKept) {
  tree.Put("A/WORK.zip", "archive");
  tree.Put("victim.txt", "precious");
  tree.Put("DATA/WORK/");
  // The link has exactly the name the copy will form from the directory and the source. Opening
  // that name for writing in the ordinary way would follow the link and overwrite victim.txt.
  std::filesystem::create_symlink(tree.Path("victim.txt"), tree.Path("DATA/WORK/WORK.zip"));
  EXPECT_EQ(Run("@ECHO OFF\r\ncopy T:\\A\\WORK.zip T:\\DATA\\WORK\r\n"),
            "Access denied - T:\\DATA\\WORK\\WORK.zip\n        0 file(s) copied\n");
  EXPECT_EQ(tree.Read("victim.txt"), "precious");
  // The link must also survive: removing it and putting a regular file in its place would leave
  // victim.txt intact but is not the refusal expected here.
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("DATA/WORK/WORK.zip")));
}

// A COPY that could not copy what it found marks the session as failed (so a lost old
// archive does not pass as a good backup); a source that is not there does not.
TEST_F(BatchTest, ACopyThatFailsMarksTheSessionAndAMissingSourceDoesNot) {
  tree.Put("A/WORK.zip", "archive");
  tree.Put("D/");
  tree.Put("RO/WORK.zip", "kept");
  // Replaces all permission bits, leaving the file readable by its owner and writable by nobody.
  std::filesystem::permissions(tree.Path("RO/WORK.zip"), std::filesystem::perms::owner_read);
  struct Case {
    const char* line;
    bool failed;
  } cases[] = {
      {.line = "copy T:\\A\\WORK.zip T:\\D", .failed = false},
      {.line = "copy T:\\A\\OLD.zip T:\\D", .failed = false},  // no old archive yet
      {.line = "copy T:\\A\\WORK.zip T:\\GONE\\", .failed = true},
      {.line = "copy T:\\A\\WORK.zip T:\\RO", .failed = true},  // a read-only file is not replaced
  };
  // Each line gets its own interpreter, so that a failure from an earlier COPY cannot colour the
  // next result. The console is shared and keeps growing, so its text serves only as a hint in the
  // failure message.
  for (const Case& c : cases) {
    tree.Put("TEST.BAT", std::string("@ECHO OFF\r\n") + c.line + "\r\nECHO after\r\n");
    BatchInterpreter interpreter(files, console, nullptr);
    // RunFile succeeds even when the COPY fails; only ProgramFailed tells the two apart.
    ASSERT_TRUE(interpreter.RunFile("T:\\TEST.BAT"));
    EXPECT_EQ(interpreter.ProgramFailed(), c.failed) << c.line << "\n" << console.Text();
  }
  EXPECT_EQ(tree.Read("RO/WORK.zip"), "kept");
}

TEST_F(BatchTest, NestedBatchRunsAndTheScriptGoesOn) {
  // Has no '@' on its lines, yet only "inner" is expected: the nested file takes over the echo
  // state that the outer script had turned off.
  tree.Put("SUB/INNER.BAT", "ECHO inner\r\nECHO OFF\r\n");
  // The first call does without both CALL and the extension, and still returns to the line after
  // it.
  EXPECT_EQ(Run("@ECHO OFF\r\nT:\\SUB\\INNER\r\nECHO after\r\nCALL T:\\SUB\\inner.bat\r\n"),
            "inner\nafter\ninner\n");
}

// The message ends only the call that goes too deep. The levels above it each carry on with their
// next line.
TEST_F(BatchTest, BatchThatRunsItselfEndsWithAMessage) {
  tree.Put("SELF.BAT", "@T:\\SELF\r\n@ECHO unwound\r\n");
  std::string output = Run("@ECHO OFF\r\nT:\\SELF\r\nECHO after\r\n");
  std::string unwound;
  // TEST.BAT takes one level itself, so SELF.BAT runs one time less than the limit. With a limit
  // of 3, SELF would run twice, the third start would be refused, and "unwound" would appear
  // twice.
  for (int i = 1; i < BatchInterpreter::kMaxNesting; ++i) unwound += "unwound\n";
  EXPECT_EQ(output, "Batch files nested too deeply\n" + unwound + "after\n");
}

// Stands in for a keyboard: it notes what the console shows at the moment a key is asked for, then
// returns at once as if one had been pressed.
class RecordingKeys : public KeySource {
 public:
  // Keeps a reference, so the console must outlive this object; the fixture's member does.
  explicit RecordingKeys(testing::CapturingConsole& console) : console_(console) {}
  void WaitForKey() override { shownWhenWaiting.push_back(console_.Text()); }
  // One entry for each PAUSE, in the order the script reaches them.
  std::vector<std::string> shownWhenWaiting;

 private:
  testing::CapturingConsole& console_;
};

TEST_F(BatchTest, PauseWaitsForAKeyAfterItsPrompt) {
  RecordingKeys keys(console);
  // The second "Pause" is in mixed case to show that command names ignore case.
  std::string output = Run("@ECHO OFF\r\nECHO before\r\nPAUSE\r\nECHO after\r\nPause\r\n", &keys);
  const std::string prompt = "Press any key to continue . . .";
  EXPECT_EQ(output, "before\n" + prompt + "\nafter\n" + prompt + "\n");
  // Must stop the test when it fails, since the next lines index both entries.
  ASSERT_EQ(keys.shownWhenWaiting.size(), 2u);
  // The prompt has no line end yet, although the final output has one: it is written only after
  // the wait is over.
  EXPECT_EQ(keys.shownWhenWaiting[0], "before\n" + prompt);
  EXPECT_EQ(keys.shownWhenWaiting[1], "before\n" + prompt + "\nafter\n" + prompt);
}

// Run cannot be used here, as it creates the script first and expects success. The failure is
// reported through the return value alone, with nothing written to the console.
TEST_F(BatchTest, UnreadableBatchFileFails) {
  BatchInterpreter interpreter(files, console, nullptr);
  EXPECT_FALSE(interpreter.RunFile("T:\\MISSING.BAT"));
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
}  // namespace bakrun::session
