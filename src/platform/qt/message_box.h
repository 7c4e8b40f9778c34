#pragma once
// The program's message box: the program title, the text and OK, centred on the screen as
// the program's windows are, and wide enough for the window manager to show the whole
// title, which on a box of a few words it would otherwise cut ("Ba…30").

#include <QMargins>
#include <QMessageBox>

namespace bakrun::platform {

class ScreenCentring;

class ProgramMessageBox : public QMessageBox {
 public:
  ProgramMessageBox(const QString& title, const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Widens the box, never narrows it, so that its title fits a title bar of `frame`.
  void MakeRoomForTitle(QMargins frame);

  ScreenCentring* centring_;  // owned by the box
};

}  // namespace bakrun::platform
