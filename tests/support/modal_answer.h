#pragma once
// Answering a modal window in a GUI test (or the screenshot program) from inside the
// window's own event loop.

#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace bakrun::testing {

// Answers a modal window from inside its own event loop. A modal showing returns only
// when the window closes, so what a user would do there must come from a timer: every
// 10 ms the timer asks `shown` for the window, and once it is there and exposed runs
// `act` on it, once. A window still shown after `giveUpMs` (the answer did not close
// it, or it never came) is handed to `giveUp` (a click on cancel), so a fault fails the
// test instead of hanging it.
class ModalAnswer {
 public:
  ModalAnswer(std::function<QWidget*()> shown, std::function<void(QWidget&)> act,
              std::function<void(QWidget&)> giveUp, int giveUpMs = 10000)
      : shown_(std::move(shown)), act_(std::move(act)), giveUp_(std::move(giveUp)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      QWidget* window = shown_();
      if (window == nullptr || !window->isVisible() || window->windowHandle() == nullptr ||
          !window->windowHandle()->isExposed())
        return;
      poll_.stop();
      acted_ = true;
      act_(*window);
    });
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      poll_.stop();
      if (QWidget* window = shown_(); window != nullptr && window->isVisible()) {
        gaveUp_ = true;
        giveUp_(*window);
      }
    });
    watchdog_.setSingleShot(true);
    poll_.start(10);
    watchdog_.start(giveUpMs);
  }
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

  bool Acted() const { return acted_; }
  bool GaveUp() const { return gaveUp_; }

 private:
  std::function<QWidget*()> shown_;
  std::function<void(QWidget&)> act_;
  std::function<void(QWidget&)> giveUp_;
  QTimer poll_;
  QTimer watchdog_;
  bool acted_ = false;
  bool gaveUp_ = false;
};

}  // namespace bakrun::testing
