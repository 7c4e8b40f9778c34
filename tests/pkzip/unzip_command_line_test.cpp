// PKUNZIP's command line as a table: which word is the archive, which the target
// directory and which the file patterns, the switches alone and grouped, and the refusals.

#include "pkzip/unzip/unzip_command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

namespace bakrun::pkzip {

// GoogleTest finds this by argument-dependent lookup when a comparison of options fails, so it
// stays outside the unnamed namespace below. The action prints as its number.
void PrintTo(const UnzipOptions& o, std::ostream* os) {
  *os << "{action " << static_cast<int>(o.action) << ", -d " << o.restorePaths << ", -o "
      << o.overwrite << ", -n " << o.newerOnly << ", help " << o.help << ", kept '" << o.keptList
      << "', zip '" << o.zipFile << "', target '" << o.targetDirectory << "', patterns";
  // Quotes around each pattern show where one ends, even if it is empty or holds a space.
  for (const std::string& pattern : o.filePatterns) *os << " '" << pattern << "'";
  *os << "}";
}

namespace {

// One row of the table: a row with an empty error must parse to its expected options, one with an
// error must be refused.
struct UnzipParseCase {
  const char* name;
  std::vector<std::string> words = {};
  // Fields that a row leaves out keep the defaults of UnzipOptions.
  UnzipOptions expected = {};  // when error is empty
  std::string error = {};      // the start of the message, when the words are refused
};

// Labels a row by its name in test output; it shares the unnamed namespace with its type so that
// lookup finds it.
void PrintTo(const UnzipParseCase& c, std::ostream* os) {
  *os << c.name;
}

class UnzipCommandLineTest : public ::testing::TestWithParam<UnzipParseCase> {};

// Only C:\RESTORE exists as a directory.
TEST_P(UnzipCommandLineTest, WordsGiveTheseOptions) {
  const UnzipParseCase& c = GetParam();
  // The lambda stands in for the disk and matches exact spelling. It denies "C:\\NEW\\" and "d:",
  // so those rows become targets by their form alone.
  auto parsed = ParseUnzipCommandLine(
      c.words, [](const std::string& dos) { return dos == "C:\\RESTORE" || dos == "restore"; });
  if (!c.error.empty()) {
    // The message is built only on failure, when parsed does hold options to print. Stopping here
    // keeps error() from being called on a success.
    ASSERT_FALSE(parsed) << ::testing::PrintToString(*parsed);
    // Only the start is compared, so "-k needs" checks eight characters; a shorter message simply
    // fails to match.
    EXPECT_EQ(parsed.error().substr(0, c.error.size()), c.error) << parsed.error();
    return;
  }
  // Must stop on failure, because the next line dereferences parsed.
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(*parsed, c.expected);
}

const std::string kZip = "C:\\BAK\\WORK.ZIP";

// Position decides a word's role: "C:\\RESTORE" is a target right after the archive but a pattern
// after "NOTES.TXT", and "-v" after the archive is a pattern too. In "-dkC:\\P\\bakrun.skp", d is
// a switch and k takes all that follows. The row names become test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Words, UnzipCommandLineTest,
    ::testing::Values(
        UnzipParseCase{.name = "ArchiveAloneExtractsHere",
                       .words = {"C:\\BAK\\WORK"},
                       .expected = {.zipFile = kZip}},
        UnzipParseCase{
            .name = "TrailingBackslashMakesATarget",
            .words = {"-d", kZip, "C:\\NEW\\"},
            .expected = {.restorePaths = true, .zipFile = kZip, .targetDirectory = "C:\\NEW\\"}},
        UnzipParseCase{
            .name = "BareDriveIsATarget",
            .words = {kZip, "d:", "*.TXT"},
            .expected = {.zipFile = kZip, .targetDirectory = "d:", .filePatterns = {"*.TXT"}}},
        UnzipParseCase{.name = "ExistingDirectoryIsATarget",
                       .words = {kZip, "C:\\RESTORE", "SUB\\*.*"},
                       .expected = {.zipFile = kZip,
                                    .targetDirectory = "C:\\RESTORE",
                                    .filePatterns = {"SUB\\*.*"}}},
        UnzipParseCase{.name = "OtherWordsAreFilePatterns",
                       .words = {kZip, "NOTES.TXT", "C:\\RESTORE"},
                       .expected = {.zipFile = kZip, .filePatterns = {"NOTES.TXT", "C:\\RESTORE"}}},
        UnzipParseCase{.name = "GroupedSwitchesInUpperCase",
                       .words = {"-DON", kZip},
                       .expected = {.restorePaths = true,
                                    .overwrite = true,
                                    .newerOnly = true,
                                    .zipFile = kZip}},
        UnzipParseCase{.name = "KeptListTakesTheRestOfItsWord",
                       .words = {"-dkC:\\P\\bakrun.skp", kZip, "restore"},
                       .expected = {.restorePaths = true,
                                    .keptList = "C:\\P\\bakrun.skp",
                                    .zipFile = kZip,
                                    .targetDirectory = "restore"}},
        UnzipParseCase{
            .name = "TestAndView",
            .words = {"-t", kZip, "-v"},
            .expected = {.action = UnzipAction::Test, .zipFile = kZip, .filePatterns = {"-v"}}},
        UnzipParseCase{.name = "NoWordsAskForHelp", .words = {""}, .expected = {.help = true}},
        UnzipParseCase{.name = "TestAndViewConflict",
                       .words = {"-t", "-v", kZip},
                       .error = "Conflicting options"},
        UnzipParseCase{.name = "KeptListNeedsAName", .words = {"-k", kZip}, .error = "-k needs"},
        UnzipParseCase{
            .name = "UnknownSwitch", .words = {"-x", kZip}, .error = "Invalid option: -x"},
        UnzipParseCase{.name = "NoArchive", .words = {"-d"}, .error = "No ZIP file name given"}));

}  // namespace
}  // namespace bakrun::pkzip
