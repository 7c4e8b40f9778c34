// notify-desktop: sends one desktop notification for Bakrun.
//
//   notify-desktop APP ICON SUMMARY BODY
//   notify-desktop --help | --version
//
// Bakrun starts it when an unattended run has failed, and kills it when it has not ended
// within a few seconds: the session bus library may wait on a bus that never answers,
// and only a process of its own can be given up on safely.
//
// Exit status: 0 when a notification server took the notification; 1 when it did not,
// the reason on standard error; 2 for a wrong command line.

#include <QCoreApplication>
#include <cstdio>
#include <string_view>

#include "common/version.h"
#include "platform/qt/desktop_notifier.h"

namespace {

constexpr const char* kUsage =
    "Usage: notify-desktop APP ICON SUMMARY BODY\n"
    "       notify-desktop --help | --version\n"
    "\n"
    "Sends one notification to the desktop's notification server on the session bus\n"
    "(org.freedesktop.Notifications), with critical urgency; Bakrun starts it when an\n"
    "unattended run has failed. It waits at most three seconds for the server. Exit\n"
    "status: 0 when the server took the notification, 1 when it did not (the reason on\n"
    "standard error), 2 for a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view only = argc == 2 ? argv[1] : "";
  if (only == "--help" || only == "--version") {
    std::fputs(only == "--help" ? kUsage : bakrun::VersionText("notify-desktop").c_str(), stdout);
    return 0;
  }
  if (argc != 5) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The arguments are ours, not Qt's.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QCoreApplication app(qtArgc, qtArgv);
  const bakrun::platform::Status sent =
      bakrun::platform::SendDesktopNotification({argv[1], argv[2], argv[3], argv[4]});
  if (!sent) {
    std::fprintf(stderr, "%s\n", sent.error().c_str());
    return 1;
  }
  return 0;
}
