/*
 * Reads and writes the off-site destination and the number of kept versions through ProgramIni.
 * Each call loads bakrun.ini afresh, and no state stays here between calls. The two save functions
 * share Update, which loads, applies one change and saves. The destination is trimmed both on
 * reading and on saving, so a hand-edited value and a typed one come out alike.
 */
#include "schedules/copy_settings.h"

#include "schedules/program_ini.h"

namespace bakrun::schedules {
namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

template <typename Change>
platform::Status Update(const platform::DosFiles& files, const std::string& programDirectory,
                        Change&& change) {
  // A failed load returns before the change, so a file that could not be read is never replaced by
  // one holding only the new value.
  auto ini = ProgramIni::Load(files, ProgramIniPath(programDirectory));
  if (!ini) return ini.status();
  change(*ini);
  return ini->Save(files);
}

}  // namespace

platform::Result<CopySettings> ReadCopySettings(const platform::DosFiles& files,
                                                const std::string& programDirectory) {
  auto ini = ProgramIni::Load(files, ProgramIniPath(programDirectory));
  if (!ini) return ini.status();
  CopySettings settings;
  settings.destination = Trimmed(ini->Value(kOffsiteSection, kDestinationKey));
  // A number out of range falls back to 0 and is not clamped: keep=100 reads as 0, not 99.
  settings.keep = ini->IntValue(kVersionsSection, kKeepKey, 0, 0, kMostKeptVersions);
  return settings;
}

platform::Status SaveDestination(const platform::DosFiles& files,
                                 const std::string& programDirectory,
                                 const std::string& destination) {
  return Update(files, programDirectory, [&](ProgramIni& ini) {
    ini.SetValue(kOffsiteSection, kDestinationKey, Trimmed(destination));
  });
}

platform::Status SaveKeptVersions(const platform::DosFiles& files,
                                  const std::string& programDirectory, int keep) {
  return Update(files, programDirectory,
                [&](ProgramIni& ini) { ini.SetInt(kVersionsSection, kKeepKey, keep); });
}

}  // namespace bakrun::schedules
