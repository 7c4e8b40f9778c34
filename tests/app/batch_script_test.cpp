#include "backup/batch_script.h"

#include <gtest/gtest.h>

namespace bakrun::backup {
namespace {

struct ScriptCase {
  const char* name;
  ScriptInputs in;
  platform::TextLines lines;
};

TEST(BatchScript, LinesAsTheArchiverExpectsThem) {
  const ScriptCase cases[] = {
      {"plain",
       {"C:\\DATA\\WORK", "C:\\BAKRUN", "C:\\PKZIP\\", " ", false, false},
       {"C:\\PKZIP\\PKZIP   C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK\\*.* "}},
      {"subdirs",
       {"C:\\DATA\\WORK", "C:\\BAKRUN", "C:\\PKZIP\\", "-pr", false, false},
       {"C:\\PKZIP\\PKZIP -pr C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK\\*.* "}},
      {"include frames the archiver line",
       {"C:\\DATA\\WORK", "C:\\BAKRUN", "C:\\PKZIP\\", "-pr", true, false},
       {"copy C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK",
        "C:\\PKZIP\\PKZIP -pr C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK\\*.* ",
        "del C:\\DATA\\WORK\\WORK.zip"}},
      {"pause last",
       {"C:\\DATA\\WORK", "C:\\BAKRUN", "C:\\PKZIP\\", " ", true, true},
       {"copy C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK",
        "C:\\PKZIP\\PKZIP   C:\\BAKRUN\\WORK.zip C:\\DATA\\WORK\\*.* ",
        "del C:\\DATA\\WORK\\WORK.zip", "Pause"}},
      {"program directory at a root",
       {"D:\\DOCS", "C:\\", "C:\\", " ", false, false},
       {"C:\\PKZIP   C:\\DOCS.zip D:\\DOCS\\*.* "}},
      {"spaces are quoted",
       {"C:\\My Data\\Work Files", "C:\\Bak Run", "C:\\Pk Zip\\", "-pr", true, false},
       {"copy \"C:\\Bak Run\\Work Files.zip\" \"C:\\My Data\\Work Files\"",
        "\"C:\\Pk Zip\\PKZIP\" -pr \"C:\\Bak Run\\Work Files.zip\" \"C:\\My Data\\Work "
        "Files\\*.*\" ",
        "del \"C:\\My Data\\Work Files\\Work Files.zip\""}},
      {"a tab is quoted too",
       {"C:\\a\tb", "C:\\P", "C:\\Z\\", " ", false, false},
       {"C:\\Z\\PKZIP   \"C:\\P\\a\tb.zip\" \"C:\\a\tb\\*.*\" "}},
      {"the program directory itself keeps its new archive",
       {"C:\\BAKRUN", "c:\\bakrun", "C:\\Z\\", " ", true, false},
       {"C:\\Z\\PKZIP   c:\\bakrun\\BAKRUN.zip C:\\BAKRUN\\*.* "}},
      {"shell characters stay as they are",
       {"C:\\a&b|c>d", "C:\\P", "C:\\Z\\", " ", false, false},
       {"C:\\Z\\PKZIP   C:\\P\\a&b|c>d.zip C:\\a&b|c>d\\*.* "}},
  };
  for (const auto& c : cases) {
    auto lines = BatchScriptLines(c.in);
    ASSERT_TRUE(lines) << c.name << ": " << lines.error();
    EXPECT_EQ(*lines, c.lines) << c.name;
  }
}

TEST(BatchScript, ADoubleQuoteInAPathIsRefused) {
  auto lines = BatchScriptLines({"C:\\a\"b", "C:\\P", "C:\\Z\\", " ", false, false});
  ASSERT_FALSE(lines);
  EXPECT_NE(lines.error().find("C:\\a\"b"), std::string::npos);
}

TEST(BatchScript, ArchiveNameIsTheLastComponent) {
  EXPECT_EQ(ArchiveName("C:\\DATA\\WORK"), "WORK");
  EXPECT_EQ(ArchiveName("C:\\"), "");
  EXPECT_EQ(ArchiveName("WORK"), std::nullopt);
  EXPECT_EQ(ArchiveName(""), std::nullopt);
}

TEST(BatchScript, TrackLine) {
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 3;
  when.tm_min = 4;
  when.tm_sec = 5;
  EXPECT_EQ(TrackLine(when), "2026-01-02 03:04:05");
}

}  // namespace
}  // namespace bakrun::backup
