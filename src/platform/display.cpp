/*
 * Answers from environment variables alone, without connecting to a display; a variable that is
 * set but empty counts as unset.
 */
#include "platform/display.h"

#include <cstdlib>
#include <string_view>

namespace bakrun::platform {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayAvailable() {
  return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
}

bool WindowsCanBeSeen() {
  if (!DisplayAvailable()) return false;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::string_view name = platform ? platform : "";
  // Only the start is compared, so "minimalegl" counts as unseen too.
  return name.substr(0, 9) != "offscreen" && name.substr(0, 7) != "minimal";
}

}  // namespace bakrun::platform
