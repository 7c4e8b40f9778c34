#pragma once
// bakrun.ini: the settings that the 21 slots of the settings file do not hold (the
// off-site destination, the old versions kept, ...). It is an INI file in the form that
// QSettings reads and writes: "[section]" lines, "key=value" lines, UTF-8, values
// escaped and quoted by QSettings' rules, so the file stays readable and editable by
// any Qt program and by hand. The settings file, the schedules and the catalogue are
// not touched by it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::schedules {

inline constexpr std::string_view kProgramIniName = "bakrun.ini";

// The program directory joined with "bakrun.ini".
std::string ProgramIniPath(const std::string& programDirectory);

class ProgramIni {
 public:
  // An empty set of values that Save() writes to `path`.
  explicit ProgramIni(std::string path) : path_(std::move(path)) {}

  // Reads the file; a missing file gives an empty set. A file that exists but cannot be
  // read is an error naming it.
  static platform::Result<ProgramIni> Load(const platform::DosFiles& files, std::string path);

  // Sections and keys are plain names (letters, digits, '_', '-' and '.'), compared
  // exactly, as QSettings does on this system.
  std::string Value(std::string_view section, std::string_view key,
                    std::string_view fallback = {}) const;
  bool Has(std::string_view section, std::string_view key) const;
  // A whole number within [minimum, maximum]; anything else (missing, not a number, out of
  // range) gives the fallback, so a hand-edited file cannot push a setting past its bounds.
  int IntValue(std::string_view section, std::string_view key, int fallback, int minimum,
               int maximum) const;

  void SetValue(std::string_view section, std::string_view key, std::string value);
  void SetInt(std::string_view section, std::string_view key, int value) {
    SetValue(section, key, std::to_string(value));
  }
  void Remove(std::string_view section, std::string_view key);

  // The file's text as it would be written.
  std::string Text() const;
  // Replaces the file atomically with Text(), only when that differs from what the file
  // held when it was loaded or last saved: an unchanged file is never written, so a
  // read-only one never fails a run.
  platform::Status Save(const platform::DosFiles& files);

  const std::string& path() const { return path_; }

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  const Entry* Find(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<Section> sections_;
  std::string savedText_;
};

// The INI value codec, apart for its tests: a value as QSettings writes a string, and
// the string that QSettings reads from a value.
std::string EscapeIniValue(std::string_view value);
std::string UnescapeIniValue(std::string_view text);

}  // namespace bakrun::schedules
