// Finding and reading the help file that winhelp.exe is asked for: DOS names with spaces
// and any letter case, relative and host paths, and a clear message for each failure.

#include "winhelp/help_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace bakrun::winhelp {
namespace {

using testing::TempDir;

// Drives help file lookup over a temporary directory mapped as drive C, so C: names resolve to
// real entries under it. One test joins command line words into a single name; the others pass
// names to OpenHelpFile and check either the text and host path or the error. Each test writes the
// entries it needs before it opens them.
class HelpFileTest : public ::testing::Test {
 protected:
  HelpFileTest() { drives.MapDrive('C', temp.path()); }

  TempDir temp;
  platform::DosDrives drives;
};

TEST_F(HelpFileTest, TheArgumentIsTheRestOfTheCommandLine) {
  const char* whole[] = {"winhelp.exe", "C:\\Bak Run\\bakrun.hlp"};
  // An unquoted path arrives split at its blank; joining the words after the program name with one
  // blank restores it.
  const char* split[] = {"winhelp.exe", "C:\\Bak", "Run\\bakrun.hlp"};
  const char* none[] = {"winhelp.exe"};
  EXPECT_EQ(HelpFileArgument(2, whole), "C:\\Bak Run\\bakrun.hlp");
  EXPECT_EQ(HelpFileArgument(3, split), "C:\\Bak Run\\bakrun.hlp");
  EXPECT_EQ(HelpFileArgument(1, none), "");
}

TEST_F(HelpFileTest, ReadsTheFileByDosNameRelativeNameOrHostPath) {
  auto file = temp.Write("Help Files/Bakrun.HLP", "# Bakrun\r\n\r\nText.\r\n");
  ASSERT_TRUE(drives.SetCurrentDirectory("C:\\Help Files"));
  // The first two names differ from the disk in letter case, directory included; the third is
  // found only through the current directory set above.
  const std::string names[] = {"C:\\HELP FILES\\bakrun.hlp", "c:\\help files\\BAKRUN.HLP",
                               "bakrun.hlp", file.string()};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    HelpFile help = OpenHelpFile(name, drives);
    ASSERT_TRUE(help.ok()) << help.error;
    EXPECT_EQ(help.name, name);
    EXPECT_EQ(help.hostPath, file);
    EXPECT_EQ(help.text, "# Bakrun\r\n\r\nText.\r\n");
  }
}

TEST_F(HelpFileTest, AHelpFileThatCannotBeShownGivesAMessageNamingIt) {
  temp.Write("empty.hlp", "");
  // The explicit length keeps all eight bytes: built from the literal alone, the string would end
  // at the first zero, after three.
  temp.Write("old.hlp", std::string("?_\x03\0\x10\0\0\0", 8));
  std::filesystem::create_directories(temp.path() / "bakrun.hlp");
  ASSERT_EQ(::mkfifo((temp.path() / "pipe.hlp").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {.name = "C:\\Program Files\\bakrun.hlp", .reason = "does not exist"},
      {.name = "C:\\bakrun.hlp", .reason = "is a directory"},
      {.name = "C:\\empty.hlp", .reason = "is empty"},
      {.name = "C:\\old.hlp", .reason = "not a text help file"},
      {.name = "C:\\pipe.hlp", .reason = "not a regular file"},  // and no wait for a writer
      {.name = "Q:\\bakrun.hlp", .reason = "Invalid drive Q:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelpFile help = OpenHelpFile(c.name, drives);
    EXPECT_FALSE(help.ok());
    EXPECT_TRUE(help.text.empty());
    EXPECT_NE(help.error.find("The help file " + c.name + " cannot be shown"), std::string::npos)
        << help.error;
    EXPECT_NE(help.error.find(c.reason), std::string::npos) << help.error;
  }

  // With no name to repeat, the message shows the usage instead.
  HelpFile unnamed = OpenHelpFile("", drives);
  EXPECT_FALSE(unnamed.ok());
  EXPECT_NE(unnamed.error.find("winhelp.exe FILE"), std::string::npos);
}

}  // namespace
}  // namespace bakrun::winhelp
