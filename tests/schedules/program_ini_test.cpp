/*
 * Checks the ini store against QSettings and on its own. A parameterised test passes each value
 * through both writers and both readers; the remaining tests cover hand-edited text, the bounds of
 * whole numbers, saving without a change and the removal of keys. The fixture maps drive C to a
 * temporary directory, so a DOS name given to ProgramIni and a host path given to QSettings can
 * mean the same file.
 */
#include "schedules/program_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <QString>
#include <filesystem>

#include "support/temp_dir.h"

namespace bakrun::schedules {
namespace {

using testing::TempDir;

// bakrun.ini must be what QSettings writes and reads: each value goes through our writer
// and QSettings' reader, and through QSettings' writer and our reader.
class ProgramIniTest : public ::testing::Test {
 protected:
  ProgramIniTest() : files_(drives_) { drives_.MapDrive('C', temp_.path()); }

  std::string HostPath(const char* name) const { return (temp_.path() / name).string(); }

  TempDir temp_;
  // Must stay above files_: members are built in the order of their declaration, and files_ is
  // constructed from the drives.
  platform::DosDrives drives_;
  platform::DosFiles files_;
};

struct ValueCase {
  const char* name;
  std::string value;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in place of
// its raw bytes.
void PrintTo(const ValueCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgramIniValueTest : public ProgramIniTest,
                            public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ProgramIniValueTest, WritesAndReadsAsQSettingsDoes) {
  const std::string& value = GetParam().value;
  {
    // The inner block matters: QSettings writes its pending changes at the latest when it is
    // destroyed, and qt.ini is read further down.
    QSettings qt(QString::fromStdString(HostPath("qt.ini")), QSettings::IniFormat);
    qt.setValue("offsite/destination", QString::fromStdString(value));
    qt.setValue("versions/keep", 2);
  }
  ProgramIni ours("C:\\ours.ini");
  ours.SetValue("offsite", "destination", value);
  ours.SetInt("versions", "keep", 2);
  ASSERT_TRUE(ours.Save(files_));

  // Compares whole files, so the order of sections, the escapes and the line ends have to agree as
  // well as the values.
  EXPECT_EQ(temp_.Read("ours.ini"), temp_.Read("qt.ini"));
  QSettings qtReadsOurs(QString::fromStdString(HostPath("ours.ini")), QSettings::IniFormat);
  EXPECT_EQ(qtReadsOurs.value("offsite/destination").toString().toStdString(), value);
  EXPECT_EQ(qtReadsOurs.value("versions/keep").toInt(), 2);
  auto oursReadsQt = ProgramIni::Load(files_, "C:\\qt.ini");
  ASSERT_TRUE(oursReadsQt) << oursReadsQt.error();
  EXPECT_EQ(oursReadsQt->Value("offsite", "destination"), value);
  // The numbers are the fallback, the lowest and the highest value allowed. The fallback 0 differs
  // from the 2 that was written, so a failed lookup shows.
  EXPECT_EQ(oursReadsQt->IntValue("versions", "keep", 0, 0, 99), 2);
}

// The literal in control_bytes is split because a hex escape takes in every hex digit that
// follows; joined, \x01 would swallow the "1f". The case names become parts of test names, so they
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ProgramIni, ProgramIniValueTest,
    ::testing::Values(ValueCase{"plain", "backup:bakrun"}, ValueCase{"empty", ""},
                      ValueCase{"host_directory", "/media/ann/USB DISK/bakrun"},
                      ValueCase{"blanks_at_the_ends", "  padded  "},
                      ValueCase{"list_and_key_marks", "a,b;c=d"},
                      ValueCase{"quotes_and_backslashes", R"(C:\x "y" \\z)"},
                      ValueCase{"control_bytes",
                                "tab\there\nline\r\x01"
                                "1f"},
                      ValueCase{"at_sign_first", "@ByteArray(x)"},
                      ValueCase{"utf8", "sftp:Sicherungen/K\xC3\xB6ln \xE2\x82\xAC"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProgramIniTest, ReadsAHandEditedFile) {
  // Mixes both kinds of line end and opens [offsite] twice: the two parts count as one section,
  // and of a repeated key the last value wins, here 4. Blanks around a name or an unquoted value
  // are dropped.
  temp_.Write("bakrun.ini",
              "; my notes\r\n"
              "[offsite]\r\n"
              "  destination = nas:backups  \r\n"
              "\r\n"
              "[versions]\n"
              "keep=3\n"
              "keep=4\n"
              "[offsite]\n"
              "other=\"x\"\n");
  auto ini = ProgramIni::Load(files_, "C:\\BAKRUN.INI");
  ASSERT_TRUE(ini) << ini.error();
  EXPECT_EQ(ini->Value("offsite", "destination"), "nas:backups");
  EXPECT_EQ(ini->Value("offsite", "other"), "x");
  EXPECT_EQ(ini->IntValue("versions", "keep", 0, 0, 99), 4);
  EXPECT_FALSE(ini->Has("Offsite", "destination"));  // names are exact
}

TEST_F(ProgramIniTest, WholeNumbersOutsideTheirBoundsGiveTheFallback) {
  // The bounds are 0 to 99 and the fallback is -1. The limits themselves are accepted and 100 is
  // refused; "3x" is refused as a whole, not read as 3, while blanks around a number do no harm.
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"7", 7}, {"0", 0},   {"99", 99},          {"100", -1}, {"-1", -1},
               {"", -1}, {"3x", -1}, {"99999999999", -1}, {" 5 ", 5}};
  for (const Case& c : cases) {
    ProgramIni ini("C:\\bakrun.ini");
    ini.SetValue("versions", "keep", c.text);
    EXPECT_EQ(ini.IntValue("versions", "keep", -1, 0, 99), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(ProgramIniTest, AnUnchangedFileIsNeverWritten) {
  // Missing and nothing set: no file appears.
  ProgramIni fresh("C:\\bakrun.ini");
  ASSERT_TRUE(fresh.Save(files_));
  EXPECT_FALSE(temp_.Exists("bakrun.ini"));

  // A read-only file whose values stay as they are saves without an error; a change to it
  // fails and names the file.
  const auto host = temp_.Write("bakrun.ini", "[versions]\nkeep=2\n");
  ASSERT_EQ(chmod(host.c_str(), 0444), 0);
  auto ini = ProgramIni::Load(files_, "C:\\bakrun.ini");
  ASSERT_TRUE(ini) << ini.error();
  ini->SetInt("versions", "keep", 2);
  EXPECT_TRUE(ini->Save(files_));
  ini->SetInt("versions", "keep", 3);
  const platform::Status changed = ini->Save(files_);
  EXPECT_FALSE(changed);
  EXPECT_NE(changed.error().find("bakrun.ini"), std::string::npos) << changed.error();
  // The failed save has left the old contents whole.
  EXPECT_EQ(temp_.Read("bakrun.ini"), "[versions]\nkeep=2\n");
}

TEST_F(ProgramIniTest, RemovingTheLastKeyDropsItsSection) {
  ProgramIni ini("C:\\bakrun.ini");
  ini.SetValue("offsite", "destination", "x:");
  ini.SetInt("versions", "keep", 1);
  ini.Remove("offsite", "destination");
  EXPECT_EQ(ini.Text(), "[versions]\nkeep=1\n");
  ASSERT_TRUE(ini.Save(files_));
  // Loaded anew, so the check sees the file and not the object in memory.
  auto back = ProgramIni::Load(files_, "C:\\bakrun.ini");
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->Has("offsite", "destination"));
}

}  // namespace
}  // namespace bakrun::schedules
