// The readers of the settings file and of the list files (schedules, the catalogue, track
// files) on any bytes: lines are cut as the program cuts them and the settings section is
// looked for, as the start-up does.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "platform/dos_drives.h"
#include "platform/dos_files.h"
#include "schedules/list_files.h"
#include "schedules/settings_file.h"

namespace {

// Lines never hold a line end, and joining them with CR LF cuts back into the same lines.
void CheckLines(const bakrun::platform::TextLines& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    joined += line + "\r\n";
  }
  if (bakrun::platform::SplitLines(joined) != lines) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bakrun;
  fuzz::WriteInput("bakrun.fil", data, size);
  platform::DosDrives drives;
  drives.MapDrive('C', fuzz::FuzzDirectory());
  platform::DosFiles files(drives);

  auto lines = files.ReadLines("C:\\bakrun.fil");
  if (!lines) __builtin_trap();  // a regular file of a few bytes is always read
  CheckLines(*lines);
  CheckLines(platform::SplitLines(std::string_view(reinterpret_cast<const char*>(data), size)));

  auto settings = schedules::SettingsFile::Open(files, "C:\\bakrun.fil");
  if (settings) {
    SettingsArray slots;
    schedules::ReadSection(*settings, "main", slots);
    if (settings->Position() != 0) __builtin_trap();  // the read position ends at the start
    schedules::ReadSection(*settings, "other", slots);
  }
  // The directory holds a track file now: it is read as a backed-up directory's.
  std::filesystem::rename(fuzz::FuzzDirectory() / "bakrun.fil",
                          fuzz::FuzzDirectory() / "bakrun.trk");
  for (const std::string& line : schedules::ReadTrackLines(files, "C:\\")) {
    if (line.empty()) __builtin_trap();
  }
  return 0;
}
