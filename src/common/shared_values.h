#pragma once
// Values shared by the whole program: the title, the base name of its files, the
// settings array and the picker's request and result.

#include <array>
#include <string>
#include <string_view>

namespace bakrun::platform {
class DosFiles;
}  // namespace bakrun::platform

namespace bakrun {

inline const std::string AppTitle = "Bakrun 2.30";
// The program's built-in name: the title until the start-up checks have run.
inline const std::string BuiltInTitle = "Bakrun";
// Base name of the settings file (bakrun.fil) and the catalogue (bakrun.cat).
inline const std::string BaseName = "bakrun";

// The settings file keeps 21 slots. Slots 16 to 20 belong to the main window.
inline constexpr int kSettingsSlots = 21;
using SettingsArray = std::array<std::string, kSettingsSlots>;
inline constexpr int kSlotArchiverDirectory = 16;
inline constexpr int kSlotBackupSubdirs = 17;
inline constexpr int kSlotViewZipActivity = 18;
inline constexpr int kSlotIncludeOldArchive = 19;
inline constexpr int kSlotPauseBetweenBackups = 20;

// An option slot means "on" only when it holds exactly "1".
inline bool SlotIsOn(const std::string& slot) {
  return slot == "1";
}

// The picker's request "pick a directory"; any other request is a file pattern.
inline const std::string kPickDirectory = "?dir";

struct SharedValues {
  SettingsArray Settings;
  std::string PickerRequest;
  std::string PickerPrompt;
  bool PickerCancelled = false;
  // A picked directory always ends with a backslash; a picked file is a full path.
  // It is also the main window's current directory.
  std::string PickedPath;
};

// True when the length of the file can be read and is not zero: an empty file counts
// as missing, and any error gives false.
bool FileExists(const platform::DosFiles& files, std::string_view path);

}  // namespace bakrun
