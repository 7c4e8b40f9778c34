/*
 * Reads a named section of the settings file into the slots and writes the slots back.
 * SettingsFile::Open takes all lines into memory, so ReadSection walks a snapshot and leaves its
 * position at the start for another search. SectionLines gives both writers the same layout;
 * WriteSection appends it, and SaveSettings makes it the whole file.
 */
#include "schedules/settings_file.h"

#include "platform/dos_text.h"

namespace bakrun::schedules {

using platform::TrimSpaces;

platform::Result<SettingsFile> SettingsFile::Open(const platform::DosFiles& files,
                                                  const std::string& path) {
  auto lines = files.ReadLines(path);
  if (!lines) return lines.status();
  return SettingsFile(std::move(*lines));
}

std::string SettingsPath(const std::string& programDirectory) {
  return platform::JoinDos(programDirectory, BaseName + ".fil");
}

bool ReadSection(SettingsFile& file, std::string_view name, SettingsArray& slots) {
  const std::string header = "." + TrimSpaces(name);
  while (!file.AtEnd()) {
    slots[0] = file.ReadLine();
    // The dot must be the line's first character; only after that are surrounding spaces ignored.
    // The first matching header wins.
    if (!slots[0].empty() && slots[0][0] == '.' && TrimSpaces(slots[0]) == header) break;
  }
  if (file.AtEnd()) {
    file.Rewind();
    return false;
  }
  for (std::string& slot : slots) {
    // With five lines after the header, slots 0 to 4 are filled, slot 5 is emptied and the later
    // ones are untouched.
    if (file.AtEnd()) {
      slot.clear();
      file.Rewind();
      return true;
    }
    slot = file.ReadLine();
    if (!slot.empty() && slot[0] == '.') {
      slot.clear();
      file.Rewind();
      return true;
    }
  }
  file.Rewind();
  return true;
}

namespace {
platform::TextLines SectionLines(std::string_view name, const SettingsArray& slots) {
  platform::TextLines lines{"." + std::string(name)};
  lines.insert(lines.end(), slots.begin(), slots.end());
  return lines;
}
}  // namespace

platform::Status WriteSection(const platform::DosFiles& files, const std::string& path,
                              std::string_view name, const SettingsArray& slots) {
  return files.AppendLines(path, SectionLines(name, slots));
}

platform::Status SaveSettings(const platform::DosFiles& files, const std::string& path,
                              const SettingsArray& slots) {
  return files.UpdateLines(path, SectionLines("main", slots));
}

}  // namespace bakrun::schedules
