#pragma once
// The text of a settings file (bakrun.fil) whose main section holds the given slots, by
// the program's own slot names (kSlotBackupSubdirs, ...); every other slot is empty.
// (The parameter is not called "slots": Qt defines that word as a macro.)

#include <map>
#include <string>

#include "common/shared_values.h"

namespace bakrun::testing {

using SlotValues = std::map<int, std::string>;

inline std::string SettingsFileText(const SlotValues& values = {}) {
  std::string text = ".main\r\n";
  for (int slot = 0; slot < kSettingsSlots; ++slot) {
    auto value = values.find(slot);
    text += (value == values.end() ? std::string() : value->second) + "\r\n";
  }
  return text;
}

}  // namespace bakrun::testing
