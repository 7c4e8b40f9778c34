#pragma once
// The Qt face of a headless Form: a top-level widget with the form's menu bar and a
// client area of fixed size, one widget per control at its twips place (15 twips to a
// logical pixel). Changes of the controls are mirrored into the widgets; clicks, double
// clicks, changes and mouse presses of the widgets are forwarded to the controls.

#include <QWidget>
#include <map>
#include <optional>
#include <set>

#include "forms/form.h"

class QEventLoop;
class QMenu;
class QMenuBar;
class QAction;

class QLabel;

namespace bakrun::forms::qt {

int ToPixels(int twips);
int ToTwips(int pixels);

class FormWindow : public QWidget {
 public:
  explicit FormWindow(Form& form);
  ~FormWindow() override;

  Form& BoundForm() const { return form_; }
  QWidget* WidgetOf(const Control& control) const;
  QWidget* ClientArea() const { return client_; }
  QMenuBar* MenuBar() const { return menuBar_; }

  // Shows the window modally and returns once the form hides or unloads.
  void RunModal();
  void EndModal();

  // Cuts the window off from its form, which may be destroyed before the window.
  void Detach();

  // Shows the window without taking the focus and keeps it above other windows.
  void MakeTopmost();

  // The form was just centred without the window manager's frame: centre it again, once,
  // when the frame is known, if the window still stands where it was placed.
  void CenterAgainWhenFramed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  QWidget* CreateWidget(Control& control, QWidget* parent);
  void Sync(Control& control, Change change, int index);
  QString AccessibleNameOf(const Control& control) const;
  bool LiesOutsideItsHolder(const Control& control) const;
  bool CoveredByALaterPanel(const Control& control) const;
  bool Seen(const Control& control) const;
  void ShowWhatPanelsLeaveSeen(const Control& panel);
  std::optional<Color> SurfaceColourOf(const Control& control) const;
  void ShowLabelCaption(const Control& control, QLabel* label);
  void SyncForm(Form::FormChange change);
  void ApplyLook(Control& control, QWidget* widget);
  void BuildMenus();
  void ApplyTabOrder();
  void AttachLabelAccelerators();
  void CenterIfNowFramed();

  Form& form_;
  QMenuBar* menuBar_ = nullptr;
  QWidget* client_ = nullptr;
  std::map<const Control*, QWidget*> widgets_;
  QEventLoop* modalLoop_ = nullptr;
  bool syncing_ = false;
  bool detached_ = false;
  bool centringAgain_ = false;
  std::set<const Control*> refillPending_;
};

// A QMenu that mirrors a headless menu and its items (check marks, enabled state).
QMenu* BuildMenu(MenuItem& menu, QWidget* parent);

}  // namespace bakrun::forms::qt
