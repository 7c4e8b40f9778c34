#include "forms/qt/qt_window_system.h"

#include <QCursor>
#include <QMenu>
#include <memory>

#include "forms/form.h"
#include "forms/qt/form_window.h"

namespace bakrun::forms::qt {

QtWindowSystem::QtWindowSystem(platform::QtHost& host) : WindowSystem(host), host_(host) {
  // The program ends while a modal form waits: its loop must return.
  host_.OnEnding([this] { EndModalShowings(); });
}

QtWindowSystem::~QtWindowSystem() {
  host_.OnEnding(nullptr);
  for (auto& [form, window] : windows_) delete window;
}

FormWindow& QtWindowSystem::WindowFor(Form& form) {
  auto it = windows_.find(&form);
  if (it != windows_.end()) return *it->second;
  auto* window = new FormWindow(form);
  windows_[&form] = window;
  return *window;
}

FormWindow* QtWindowSystem::WindowOf(const Form& form) const {
  auto it = windows_.find(&form);
  return it == windows_.end() ? nullptr : it->second;
}

void QtWindowSystem::EndModalShowings() {
  for (auto& [form, window] : windows_) window->EndModal();
}

void QtWindowSystem::ShowForm(Form& form) {
  auto& window = WindowFor(form);
  window.show();
  window.raise();
}

void QtWindowSystem::HideForm(Form& form) {
  if (auto* window = WindowOf(form)) {
    window->hide();
    window->EndModal();
  }
}

void QtWindowSystem::ShowModal(Form& form) {
  if (!host_.Interactive()) {
    form.CancelModal();
    return;
  }
  WindowFor(form).RunModal();
}

void QtWindowSystem::UnloadForm(Form& form) {
  auto it = windows_.find(&form);
  if (it == windows_.end()) return;
  FormWindow* window = it->second;
  windows_.erase(it);
  window->EndModal();
  window->hide();
  // The unload may run inside one of the window's own signals: let Qt delete it later,
  // but cut it off from the form now, which may go away first.
  window->Detach();
  QObject::connect(window, &QObject::destroyed, [] { platform::ReturnFreedMemoryToSystem(); });
  window->deleteLater();
}

void QtWindowSystem::SetTopmost(Form& form) {
  // A form made topmost before its first showing is realised here, so that it shows on top.
  WindowFor(form).MakeTopmost();
}

void QtWindowSystem::PopupMenu(Form& form, MenuItem& menu) {
  if (!host_.Interactive()) return;
  QWidget* parent = WindowOf(form);
  std::unique_ptr<QMenu> popup(BuildMenu(menu, parent));
  popup->exec(QCursor::pos());
}

platform::ScreenSize QtWindowSystem::OuterSize(Form& form) {
  auto& window = WindowFor(form);
  window.adjustSize();
  QSize size = window.frameGeometry().size();
  return {size.width() * kTwipsPerPixel, size.height() * kTwipsPerPixel};
}

void QtWindowSystem::CenterAgainWhenFramed(Form& form) {
  WindowFor(form).CenterAgainWhenFramed();
}

}  // namespace bakrun::forms::qt
