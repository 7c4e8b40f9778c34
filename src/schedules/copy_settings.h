#pragma once
// The settings of the copies that outlive a disk, kept in bakrun.ini beside the settings
// file (whose 21 slots hold none of them):
//
//   [offsite]
//   destination=backup:bakrun      (any path rclone takes, or a host directory; empty: none)
//   [versions]
//   keep=2                         (old versions kept of each archive, 0 to 99; 0: none)

#include <string>

#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::schedules {

inline constexpr const char* kOffsiteSection = "offsite";
inline constexpr const char* kDestinationKey = "destination";
inline constexpr const char* kVersionsSection = "versions";
inline constexpr const char* kKeepKey = "keep";
inline constexpr int kMostKeptVersions = 99;

struct CopySettings {
  std::string destination;  // as typed, spaces at its ends taken off
  int keep = 0;
};

// The settings in the program directory's bakrun.ini; a missing file gives the defaults
// (no destination, no versions). A file that cannot be read is an error naming it.
platform::Result<CopySettings> ReadCopySettings(const platform::DosFiles& files,
                                                const std::string& programDirectory);

// Writes one setting into bakrun.ini, keeping the file's other settings; the file is
// written only when the value changes.
platform::Status SaveDestination(const platform::DosFiles& files,
                                 const std::string& programDirectory,
                                 const std::string& destination);
platform::Status SaveKeptVersions(const platform::DosFiles& files,
                                  const std::string& programDirectory, int keep);

}  // namespace bakrun::schedules
