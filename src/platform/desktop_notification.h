#pragma once
// Desktop notifications: one message to the desktop's notification server
// (org.freedesktop.Notifications on the session bus), for a failure that happened where
// nobody looked, such as a backup run by a timer. A machine without a session bus or
// without a notification server simply gets none.
//
// The program sends it through the small program "notify-desktop" beside it, and waits
// for that a bounded time: a session bus that accepts a connection and then never
// answers would otherwise hold the program inside the bus library for good, and a run
// that never ends refuses every later one.

#include <filesystem>
#include <string>

#include "platform/status.h"

namespace bakrun::platform {

struct DesktopNotification {
  std::string appName;  // who speaks, as the server shows it
  std::string icon;     // an icon theme name; the server falls back when it has none
  std::string summary;  // one line
  std::string body;     // plain text, lines separated by "\n"
};

// The file name of the notifier in the program directory.
inline constexpr const char* kDesktopNotifierName = "notify-desktop";
// How long the notifier waits for the bus and the server's answers, in all.
inline constexpr int kNotifierBusTimeoutMs = 3000;
// How long the program waits for the notifier before it kills it: the bus's time and the
// notifier's own start.
inline constexpr int kNotifierTimeoutMs = kNotifierBusTimeoutMs + 2000;

// Runs the notifier `program` on the notification and waits for it at most `timeoutMs`;
// one still running then is killed. Fails, naming why (the notifier's own words when it
// gives them), when the notification did not reach a server.
Status RunDesktopNotifier(const std::filesystem::path& program,
                          const DesktopNotification& notification,
                          int timeoutMs = kNotifierTimeoutMs);

}  // namespace bakrun::platform
