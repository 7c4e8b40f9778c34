#include "platform/qt/qt_platform.h"

#include <QString>
#include <QtGlobal>
#include <cstdlib>

#include "platform/display.h"

namespace bakrun::platform {
namespace {

QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform's "This plugin does not support raise()", and the note that
// root under Xvfb has no XDG_RUNTIME_DIR: neither is news to a user.
void QuietPlatformRemarks(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  if (type != QtCriticalMsg && type != QtFatalMsg &&
      (message.startsWith("This plugin does not support") ||
       message.startsWith("QStandardPaths:"))) {
    return;
  }
  if (defaultMessageHandler) defaultMessageHandler(type, context, message);
}

}  // namespace

void PrepareQtPlatform() {
  defaultMessageHandler = qInstallMessageHandler(QuietPlatformRemarks);
  if (DisplayAvailable()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace bakrun::platform
