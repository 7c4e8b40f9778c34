#include "platform/qt/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>

#include "platform/qt/qt_text.h"

namespace bakrun::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr unsigned char kUrgencyCritical = 2;

std::string Bytes(const QString& text) {
  return text.toUtf8().toStdString();
}

// Qt's words for a call that got no answer are a paragraph of possible causes.
std::string ErrorText(const QDBusError& error) {
  if (!error.isValid() || error.type() == QDBusError::NoReply ||
      error.type() == QDBusError::Timeout || error.type() == QDBusError::TimedOut) {
    return "no answer in time";
  }
  return Bytes(error.message().isEmpty() ? error.name() : error.message());
}

// A call that waits at most until the deadline; the reply's type says how it went.
QDBusMessage Call(QDBusConnection& bus, const QDBusMessage& call, const QDeadlineTimer& deadline) {
  // Never 0 or less: Qt reads that as "its own default", which is 25 s.
  const int left = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
  return bus.call(call, QDBus::Block, left);
}

}  // namespace

std::string EscapeNotificationMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Status SendDesktopNotification(const DesktopNotification& notification, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return Status::Fail("no session bus: " + ErrorText(bus.lastError()));

  // The body is markup for a server that says it reads markup, plain text otherwise.
  const QDBusMessage capabilities =
      Call(bus, QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities"),
           deadline);
  if (capabilities.type() != QDBusMessage::ReplyMessage) {
    return Status::Fail("no notification server answered: " + ErrorText(QDBusError(capabilities)));
  }
  const bool markup = !capabilities.arguments().isEmpty() &&
                      capabilities.arguments().first().toStringList().contains("body-markup");

  QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  QVariantMap hints;
  hints.insert("urgency", QVariant::fromValue(kUrgencyCritical));
  notify << ToQString(notification.appName) << 0u << ToQString(notification.icon)
         << ToQString(notification.summary)
         << ToQString(markup ? EscapeNotificationMarkup(notification.body) : notification.body)
         << QStringList() << hints << -1;
  const QDBusMessage reply = Call(bus, notify, deadline);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    return Status::Fail("the notification server did not take the notification: " +
                        ErrorText(QDBusError(reply)));
  }
  return Status::Ok();
}

}  // namespace bakrun::platform
