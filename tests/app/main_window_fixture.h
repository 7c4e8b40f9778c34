#pragma once
// A main window over a fake host whose drive C: is a temporary directory, with the
// program directory at C:\prog.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "app/main_window.h"
#include "components/archive_record.h"
#include "components/zip_info.h"
#include "support/fake_host.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"

namespace bakrun::testing {

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : host(temp.path()) {
    std::filesystem::create_directories(temp.path() / "prog");
    host.programDirectory = "C:\\prog";
    host.SetProgramTitle(BuiltInTitle);
    host.archiver = [this](const FakeHost::Task&) { PlayArchiver(); };
  }

  // What PKZIP.EXE does for the script's archiver line, as far as the window can see it:
  // the archive is there, a ZIP, recording the directory it was made from (an empty
  // archive with the record as its comment). An archive that already is a ZIP is kept, but
  // one without a record gets it below its comment, as PKZIP.EXE adopts it.
  void PlayArchiver() {
    auto script = host.Files().ReadLines("C:\\prog\\BAKRUN.bat");
    if (!script) return;
    for (const std::string& line : *script) {
      std::istringstream words(line);
      std::vector<std::string> word{std::istream_iterator<std::string>(words), {}};
      if (word.size() < 3 || word[0].find("PKZIP") == std::string::npos) continue;
      const std::string archive = word[word.size() - 2];
      const std::string pattern = word.back();
      const std::string directory = pattern.substr(0, pattern.rfind('\\'));
      auto host_path = host.drives.ToHost(archive);
      if (!host_path) return;
      components::ZipInfo info(host.drives);
      info.SetZipFile(archive);
      const bool isZip = info.LastError().empty();
      if (isZip && components::RecordedDirectory(info.ArchiveComment())) return;
      const std::string comment =
          components::CommentWithRecord(isZip ? info.ArchiveComment() : "", directory);
      std::string eocd("PK\x05\x06", 4);
      eocd += std::string(16, '\0');
      eocd += static_cast<char>(comment.size() & 0xFF);
      eocd += static_cast<char>(comment.size() >> 8);
      eocd += comment;
      std::ofstream(*host_path, std::ios::binary) << eocd;
    }
  }

  // A settings file with the given slots; the archiver directory is C:\prog\ unless set.
  void WriteSettings(SlotValues slots = {}) {
    slots.try_emplace(kSlotArchiverDirectory, "C:\\prog\\");
    temp.Write("prog/bakrun.fil", SettingsFileText(slots));
  }

  pk& Start() {
    window = std::make_unique<pk>(host, shared);
    window->Load();
    return *window;
  }

  // The next showing of the picker answers with this path.
  void AnswerPicker(const std::string& path) {
    host.modalScripts.push_back([this, path](forms::Form& picker) {
      shared.PickerCancelled = false;
      shared.PickedPath = path;
      picker.Hide();
    });
  }

  std::string Read(const std::string& relative) const { return temp.Read(relative); }

  TempDir temp;
  FakeHost host;
  SharedValues shared;
  std::unique_ptr<pk> window;
};

}  // namespace bakrun::testing
