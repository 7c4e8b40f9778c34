#pragma once
// The notifier's own work (tools/notify): the notification sent on the session bus
// through Qt D-Bus, in the process that may wait on the bus.

#include <string>
#include <string_view>

#include "platform/desktop_notification.h"
#include "platform/status.h"

namespace bakrun::platform {

// Sends the notification with critical urgency (a server keeps it until it is dismissed)
// and waits for the server's answers at most `timeoutMs` (the connection to the bus
// itself is bounded only by the caller, see desktop_notification.h). Fails, naming why,
// when no session bus is reachable, no server answers, or the server refuses it. A
// server that reads markup in the body gets the text escaped, so that no name in it is
// taken as markup.
Status SendDesktopNotification(const DesktopNotification& notification,
                               int timeoutMs = kNotifierBusTimeoutMs);

// The body as a server that reads markup shows it as plain text: "&", "<" and ">"
// escaped.
std::string EscapeNotificationMarkup(std::string_view text);

}  // namespace bakrun::platform
