#pragma once
// The settings file: a section header ".main" followed by the 21 settings slots, one a
// line. A line starting with "." is a section header; other sections are skipped when
// "main" is looked for, and the file is rewritten with the "main" section alone.

#include <string>
#include <string_view>

#include "common/shared_values.h"
#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::schedules {

// The settings file opened for reading: its lines and a read position.
class SettingsFile {
 public:
  static platform::Result<SettingsFile> Open(const platform::DosFiles& files,
                                             const std::string& path);

  bool AtEnd() const { return position_ >= lines_.size(); }
  std::string ReadLine() { return AtEnd() ? std::string() : lines_[position_++]; }
  void Rewind() { position_ = 0; }
  std::size_t Position() const { return position_; }

 private:
  explicit SettingsFile(platform::TextLines lines) : lines_(std::move(lines)) {}
  platform::TextLines lines_;
  std::size_t position_ = 0;
};

// The program directory, a backslash unless it ends with one, BaseName and ".fil".
std::string SettingsPath(const std::string& programDirectory);

// Looks for the section and reads up to 21 slots of it into `slots`; returns whether the
// section was found. A header on the last line counts as not found; a line that starts
// with "." ends the section and empties the slot it would have filled; slots after the
// point where reading stopped keep their values. The read position ends at the start.
bool ReadSection(SettingsFile& file, std::string_view name, SettingsArray& slots);

// Appends the section (header and 21 slot lines) to the settings file, creating it.
platform::Status WriteSection(const platform::DosFiles& files, const std::string& path,
                              std::string_view name, const SettingsArray& slots);

// Rewrites the settings file with ".main" and the 21 slots, replacing it as a whole; a
// file that holds exactly that already is not written.
platform::Status SaveSettings(const platform::DosFiles& files, const std::string& path,
                              const SettingsArray& slots);

}  // namespace bakrun::schedules
