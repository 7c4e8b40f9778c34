// PKZIP's command line as a table: the words of a script line to the options they mean,
// or to the message that refuses them. Every switch, grouped and in either case, the
// switches whose letters mean two things (-ef is a level, -f an action), and the errors.

#include "pkzip/zip/command_line.h"

#include <gtest/gtest.h>

#include <ostream>

namespace bakrun::pkzip {

// Checks the command-line parser with a table in which each case pairs a list of words with either
// the options they yield or the start of the refusal message. One parameterized test feeds a
// case's words to ParseCommandLine and then takes the success branch or the error branch,
// depending on whether the case has an error text. The PrintTo functions are found by googletest
// through the namespace of their argument, so a failed comparison shows readable options and case
// names. A separate test searches the usage text for the switches, so parser and help are checked
// side by side.
void PrintTo(const Options& o, std::ostream* os) {
  *os << "{action " << static_cast<int>(o.action) << ", paths " << o.storePaths << ", recurse "
      << o.recurse << ", level " << o.level << ", help " << o.help << ", zip '" << o.zipFile
      << "', patterns";
  // Each pattern gets its own quotes, so an empty one or one with a stray space at its end still
  // shows in a failure message.
  for (const std::string& pattern : o.filePatterns) *os << " '" << pattern << "'";
  *os << "}";
}

namespace {

// The cases are written with designated initializers, which C++ accepts only in declaration order,
// so moving a member here breaks the table below.
struct ParseCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // characters googletest allows there, which rules out spaces and dashes.
  const char* name;
  // The default initializers let a case leave out what it doesn't need. Here an omitted list means
  // no words at all.
  std::vector<std::string> words = {};
  // A case names only the fields that differ from the defaults of Options. The others are still
  // compared, so a switch that also sets something unexpected makes its case fail.
  Options expected = {};   // when error is empty
  // Doubles as the selector between the two kinds of case: left empty, the words must parse.
  std::string error = {};  // the start of the message, when the words are refused
};

// Has to stand in the same unnamed namespace as ParseCase for googletest to find it. Without it a
// failure would dump the struct's raw bytes as the parameter.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

// Holds no state; it only ties the parameter type to the suite name that TEST_P and the
// instantiation below share.
class CommandLineTest : public ::testing::TestWithParam<ParseCase> {};

// Both branches assert on the state of the result before reading it. An ASSERT leaves the test
// body when it fails, so error() is compared only on a refusal and the options only on a success.
TEST_P(CommandLineTest, WordsGiveTheseOptions) {
  const ParseCase& c = GetParam();
  auto parsed = ParseCommandLine(c.words);
  if (!c.error.empty()) {
    // The streamed text is evaluated only when the assertion fails, that is, when there is a
    // value, so the dereference never meets an error result.
    ASSERT_FALSE(parsed) << ::testing::PrintToString(*parsed);
    // Compares only as many characters as the case gives: "Invalid option: -q" checks the first
    // 18, and whatever follows in the message is free to change. A message shorter than that
    // yields a shorter substr and fails. The whole message is printed on a mismatch.
    EXPECT_EQ(parsed.error().substr(0, c.error.size()), c.error) << parsed.error();
    // A refused command line has no options to compare, so the case's expected member is not
    // looked at.
    return;
  }
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(*parsed, c.expected);
}

// Already has an extension, so the parser adds none and the same constant can serve as input word
// and as expected archive name.
const std::string kZip = "C:\\BAK\\WORK.ZIP";
// A pattern with wildcards, expected back as the same text: the cases want it kept as written, not
// expanded into file names.
const std::string kTree = "C:\\DATA\\*.*";

// A few rules show only when cases are read together. A later level replaces an earlier one, but a
// second, different action is refused, and the message quotes the word where the clash appears:
// "-a" then "-v" blames "-v". Letters are taken from left to right, so in "-e0f" the 0 goes to -e
// as its level and the f is left to mean freshen, while "-ef" is a level alone. Blank words count
// as absent: only blanks give help, but "-pr" with blanks is refused for want of an archive.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTest,
    ::testing::Values(
        // The archive alone, and the script's own forms.
        ParseCase{.name = "ArchiveAloneAddsWithNormalLevel",
                  .words = {kZip},
                  .expected = {.zipFile = kZip}},
        ParseCase{.name = "EmptySwitchWordOfTheScriptIsSkipped",
                  .words = {"", kZip, kTree},
                  .expected = {.zipFile = kZip, .filePatterns = {kTree}}},
        ParseCase{.name = "SpacesAroundWordsAreDropped",
                  .words = {"  -pr ", " " + kZip, kTree + "  "},
                  .expected = {.storePaths = true,
                               .recurse = true,
                               .zipFile = kZip,
                               .filePatterns = {kTree}}},
        ParseCase{.name = "SeveralFilePatternsKeepTheirOrder",
                  .words = {"-p", kZip, "B.TXT", "A.TXT", "B.TXT"},
                  .expected = {.storePaths = true,
                               .zipFile = kZip,
                               .filePatterns = {"B.TXT", "A.TXT", "B.TXT"}}},
        ParseCase{.name = "WordsAfterTheArchiveAreFilePatternsEvenWithADash",
                  .words = {kZip, "-r", "-x"},
                  .expected = {.zipFile = kZip, .filePatterns = {"-r", "-x"}}},
        // Actions.
        ParseCase{.name = "DashAAdds",
                  .words = {"-a", kZip},
                  .expected = {.action = Action::Add, .zipFile = kZip}},
        ParseCase{.name = "DashUUpdates",
                  .words = {"-u", kZip},
                  .expected = {.action = Action::Update, .zipFile = kZip}},
        ParseCase{.name = "DashFFreshens",
                  .words = {"-f", kZip},
                  .expected = {.action = Action::Freshen, .zipFile = kZip}},
        ParseCase{
            .name = "DashDDeletesTheNamedEntries",
            .words = {"-d", kZip, "*.BAK"},
            .expected = {.action = Action::Delete, .zipFile = kZip, .filePatterns = {"*.BAK"}}},
        ParseCase{.name = "DashVViews",
                  .words = {"-v", kZip},
                  .expected = {.action = Action::View, .zipFile = kZip}},
        ParseCase{.name = "UpperCaseAction",
                  .words = {"-U", kZip},
                  .expected = {.action = Action::Update, .zipFile = kZip}},
        ParseCase{.name = "TheSameActionTwiceIsNoConflict",
                  .words = {"-uu", "-u", kZip},
                  .expected = {.action = Action::Update, .zipFile = kZip}},
        // Paths and recursion, alone, grouped, in either case and order.
        ParseCase{.name = "DashPStoresPaths",
                  .words = {"-p", kZip},
                  .expected = {.storePaths = true, .zipFile = kZip}},
        ParseCase{.name = "DashRRecurses",
                  .words = {"-r", kZip},
                  .expected = {.recurse = true, .zipFile = kZip}},
        ParseCase{.name = "GroupedPathsAndRecursion",
                  .words = {"-rp", kZip},
                  .expected = {.storePaths = true, .recurse = true, .zipFile = kZip}},
        ParseCase{.name = "SeparateUpperCaseWords",
                  .words = {"-P", "-R", kZip},
                  .expected = {.storePaths = true, .recurse = true, .zipFile = kZip}},
        ParseCase{.name = "ActionGroupedWithPathsAndRecursion",
                  .words = {"-upr", kZip},
                  .expected = {.action = Action::Update,
                               .storePaths = true,
                               .recurse = true,
                               .zipFile = kZip}},
        // Levels: -e takes the next letter when it names one.
        ParseCase{.name = "DashExIsMaximal",
                  .words = {"-ex", kZip},
                  .expected = {.level = kLevelMaximal, .zipFile = kZip}},
        ParseCase{.name = "PlainDashEIsMaximal",
                  .words = {"-e", kZip},
                  .expected = {.level = kLevelMaximal, .zipFile = kZip}},
        ParseCase{.name = "DashEnIsNormal",
                  .words = {"-ex", "-en", kZip},
                  .expected = {.level = kLevelNormal, .zipFile = kZip}},
        ParseCase{.name = "DashEfIsFastNotFreshen",
                  .words = {"-ef", kZip},
                  .expected = {.level = kLevelFast, .zipFile = kZip}},
        ParseCase{.name = "DashEsIsSuperFast",
                  .words = {"-es", kZip},
                  .expected = {.level = kLevelSuperFast, .zipFile = kZip}},
        ParseCase{.name = "DashEZeroStores",
                  .words = {"-e0", kZip},
                  .expected = {.level = kLevelStore, .zipFile = kZip}},
        ParseCase{.name = "UpperCaseLevel",
                  .words = {"-EX", kZip},
                  .expected = {.level = kLevelMaximal, .zipFile = kZip}},
        ParseCase{.name = "TheLastLevelWins",
                  .words = {"-e0", "-es", kZip},
                  .expected = {.level = kLevelSuperFast, .zipFile = kZip}},
        ParseCase{.name = "DashEBeforeALetterThatIsNoLevelIsMaximal",
                  .words = {"-epr", kZip},
                  .expected = {.storePaths = true,
                               .recurse = true,
                               .level = kLevelMaximal,
                               .zipFile = kZip}},
        ParseCase{.name = "LevelThenFreshenInOneWord",
                  .words = {"-e0f", kZip},
                  .expected = {.action = Action::Freshen, .level = kLevelStore, .zipFile = kZip}},
        ParseCase{.name = "PlainDashEThenDashF",
                  .words = {"-e", "-f", kZip},
                  .expected = {.action = Action::Freshen, .level = kLevelMaximal, .zipFile = kZip}},
        // Help.
        ParseCase{.name = "NoWordsAtAllIsHelp", .words = {}, .expected = {.help = true}},
        ParseCase{.name = "OnlyEmptyWordsIsHelp", .words = {"", " "}, .expected = {.help = true}},
        ParseCase{.name = "DashHIsHelp", .words = {"-h"}, .expected = {.help = true}},
        ParseCase{.name = "DashQuestionMarkIsHelp", .words = {"-?"}, .expected = {.help = true}},
        ParseCase{.name = "HelpWithOtherSwitchesAndAnArchive",
                  .words = {"-Hp", kZip},
                  .expected = {.storePaths = true, .help = true, .zipFile = kZip}},
        // The archive's name gets ".ZIP" when its last component has no extension.
        ParseCase{.name = "ZipExtensionIsAdded",
                  .words = {"C:\\BAK\\WORK"},
                  .expected = {.zipFile = "C:\\BAK\\WORK.ZIP"}},
        ParseCase{.name = "AnyExtensionIsKept",
                  .words = {"work.bak"},
                  .expected = {.zipFile = "work.bak"}},
        ParseCase{.name = "ADotInADirectoryIsNoExtension",
                  .words = {"C:\\OLD.DIR\\WORK"},
                  .expected = {.zipFile = "C:\\OLD.DIR\\WORK.ZIP"}},
        ParseCase{.name = "ADotInADirectoryWithSlashesIsNoExtension",
                  .words = {"old.dir/work"},
                  .expected = {.zipFile = "old.dir/work.ZIP"}},
        ParseCase{.name = "ADriveAloneGetsTheExtension",
                  .words = {"A:WORK"},
                  .expected = {.zipFile = "A:WORK.ZIP"}},
        // Refusals.
        ParseCase{.name = "UnknownSwitch", .words = {"-q", kZip}, .error = "Invalid option: -q"},
        ParseCase{.name = "UnknownSwitchInAGroupKeepsItsCase",
                  .words = {"-pQ", kZip},
                  .error = "Invalid option: -Q"},
        ParseCase{.name = "ALoneDash", .words = {"-", kZip}, .error = "Invalid option: -"},
        ParseCase{.name = "ConflictingActionsInOneWord",
                  .words = {"-ud", kZip},
                  .error = "Conflicting options in -ud"},
        ParseCase{.name = "ConflictingActionsInTwoWords",
                  .words = {"-a", "-v", kZip},
                  .error = "Conflicting options in -v"},
        ParseCase{.name = "SwitchesWithoutAnArchive",
                  .words = {"-pr"},
                  .error = "No ZIP file name given"},
        ParseCase{.name = "SwitchesAndEmptyWordsWithoutAnArchive",
                  .words = {"-pr", "", "  "},
                  .error = "No ZIP file name given"}),
    [](const ::testing::TestParamInfo<ParseCase>& test) { return std::string(test.param.name); });

// The usage text names every switch that the parser takes.
TEST(UsageTextTest, NamesEverySwitch) {
  std::string usage = UsageText();
  // The space after a switch makes the search match the whole switch: "-e" alone would already be
  // found inside "-ex". Plain -e is therefore looked up by its wording, and rewording or
  // realigning the usage text can fail this test.
  for (const char* word : {"-a ", "-u ", "-f ", "-d ", "-v ", "-p ", "-r ", "-ex ", "plain -e",
                           "-en ", "-ef ", "-es ", "-e0 ", "-h "}) {
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every switch the text
    // lacks.
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace bakrun::pkzip
