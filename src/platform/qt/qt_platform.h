#pragma once
// What every Qt program of Bakrun does before its QApplication.

namespace bakrun::platform {

// Chooses Qt's offscreen platform when no display is there, and keeps Qt's remarks on
// the platform (what offscreen cannot do, a missing runtime directory) off standard
// error, which is what cron mails and a timer's journal keeps.
void PrepareQtPlatform();

}  // namespace bakrun::platform
