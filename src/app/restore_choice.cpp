// Which archive File > "&Restore..." restores. With old versions kept, the user picks the
// archive itself or one of them, newest first. With an off-site copy set, the selected
// archive is tested first (PKUNZIP -t); when it fails, or when nothing is selected (a new
// machine, an archive deleted), the destination's copies are offered instead, and the one
// picked is fetched through rclone into the program directory before the restore. A
// choice of one (no versions, a sound archive) asks nothing, as without these settings.

#include "app/main_window.h"
#include "app/version_chooser.h"
#include "backup/archive_versions.h"
#include "platform/dos_text.h"
#include "schedules/copy_settings.h"

namespace bakrun {
namespace {

struct RestoreChoice {
  std::string caption;
  std::string local;   // the archive to restore (DOS path)
  std::string remote;  // when not empty: fetched from DEST/remote into `local` first
};

}  // namespace

bool pk::OffsiteCopySet() const {
  auto settings = schedules::ReadCopySettings(Host().Files(), programDirectory_);
  return settings && !settings->destination.empty();
}

std::optional<std::string> pk::ChooseArchiveToRestore() {
  platform::DosFiles& files = Host().Files();
  auto settings = schedules::ReadCopySettings(files, programDirectory_);
  if (!settings) {
    ShowMessage(settings.error());
    return std::nullopt;
  }
  const std::string& destination = settings->destination;
  const std::string versionsFolder = backup::VersionsDirectory(programDirectory_);
  std::vector<RestoreChoice> choices;
  std::optional<backup::OffsiteCopy> offsite;
  auto openOffsite = [&]() -> bool {
    if (offsite) return true;
    auto copy = OffsiteCopyTo(destination);
    if (!copy) {
      ShowMessage("The off-site copy at " + destination + " cannot be reached: " + copy.error());
      return false;
    }
    offsite.emplace(std::move(*copy));
    return true;
  };

  if (List1.ListIndex() >= 0) {
    const std::string fileName = List1.SelectedText();
    const std::string archive = ProgramFile(fileName);
    bool sound = true;
    if (!destination.empty()) {
      const std::string& archiver = shared_.Settings[kSlotArchiverDirectory];
      backup::RcloneRun test =
          RunHostProgram(platform::JoinDos(archiver, "PKUNZIP.EXE"), {"-t", archive});
      if (test.stopped) return std::nullopt;
      sound = test.exitStatus && *test.exitStatus == 0;
    }
    if (sound) {
      choices.push_back({fileName + " (the current archive)", archive, {}});
    } else {
      choices.push_back({"the off-site copy of " + fileName + " (the one here fails its test)",
                         archive, fileName});
    }
    for (const backup::ArchiveVersion& version :
         backup::ListVersions(files, programDirectory_, fileName)) {
      choices.push_back({fileName + " of " + backup::VersionCaption(version),
                         platform::JoinDos(versionsFolder, version.fileName),
                         {}});
    }
  } else {
    // Nothing here to restore: what the destination holds, each archive before its
    // versions, these newest first.
    if (!openOffsite()) return std::nullopt;
    auto top = offsite->ListFiles("");
    auto old = top ? offsite->ListFiles(backup::kVersionsDirectoryName) : top;
    if (!top || !old) {
      ShowMessage("The off-site copy at " + destination +
                  " cannot be listed: " + (top ? old.error() : top.error()));
      return std::nullopt;
    }
    std::vector<std::string> oldNames;
    for (const backup::RemoteEntry& entry : *old) oldNames.push_back(entry.name);
    for (const backup::RemoteEntry& entry : *top) {
      const std::string& name = entry.name;
      const std::string suffix = ".zip";
      if (name.size() <= suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 ||
          name.find('\\') != std::string::npos) {
        continue;
      }
      choices.push_back({"off-site: " + name, ProgramFile(name), name});
      for (const backup::ArchiveVersion& version : backup::VersionsAmong(oldNames, name)) {
        choices.push_back({"off-site: " + name + " of " + backup::VersionCaption(version),
                           platform::JoinDos(versionsFolder, version.fileName),
                           std::string(backup::kVersionsDirectoryName) + "/" + version.fileName});
      }
    }
    if (choices.empty()) {
      ShowMessage("The off-site copy at " + destination + " holds no archive.");
      return std::nullopt;
    }
  }

  std::size_t chosen = 0;
  if (choices.size() > 1 || !choices.front().remote.empty()) {
    std::vector<std::string> captions;
    captions.reserve(choices.size());
    for (const RestoreChoice& choice : choices) captions.push_back(choice.caption);
    VersionChooser chooser(Windows(), "Restore which copy?", captions);
    const int index = chooser.Choose();
    if (index < 0) return std::nullopt;
    chosen = static_cast<std::size_t>(index);
  }
  const RestoreChoice& choice = choices[chosen];
  if (choice.remote.empty()) return choice.local;

  if (!openOffsite()) return std::nullopt;
  if (choice.local.find(versionsFolder) == 0 && !files.IsDirectory(versionsFolder)) {
    if (auto made = files.MakeDirectory(versionsFolder); !made) {
      ShowMessage(made.error());
      return std::nullopt;
    }
  }
  // An archive here that fails its test is kept aside, not lost, should the fetch fail
  // or the user want it.
  const std::string aside = choice.local + ".broken";
  const bool setAside = files.Exists(choice.local);
  if (setAside) {
    if (auto moved = files.Rename(choice.local, aside); !moved) {
      ShowMessage(moved.error());
      return std::nullopt;
    }
  }
  if (auto fetched = offsite->Fetch(choice.remote, choice.local); !fetched) {
    if (setAside) (void)files.Rename(aside, choice.local);
    ShowMessage("The off-site copy " + backup::RemoteJoin(destination, choice.remote) +
                " cannot be fetched: " + fetched.error());
    return std::nullopt;
  }
  ListArchives();
  if (setAside) {
    ShowMessage(choice.local + " failed its test and is kept as " + aside +
                "; the off-site copy takes its place.");
  }
  return choice.local;
}

}  // namespace bakrun
