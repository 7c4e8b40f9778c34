#include "forms/qt/accessible_controls.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QVariant>
#include <QWidget>

namespace bakrun::forms::qt {
namespace {

constexpr const char* kHolderProperty = "bakrunHolder";
constexpr const char* kValueProperty = "bakrunValue";
constexpr const char* kNamedProperty = "bakrunNamed";

// A holder's interface: its children are the widgets it shows.
class HolderAccessible : public QAccessibleWidget {
 public:
  explicit HolderAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Pane) {}

  int childCount() const override { return static_cast<int>(Shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> shown = Shown();
    if (index < 0 || index >= shown.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(shown[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return static_cast<int>(Shown().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> Shown() const {
    QList<QWidget*> shown;
    for (QObject* object : widget()->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child && !child->isWindow() && !child->isHidden()) shown.append(child);
    }
    return shown;
  }
};

// A value label: named after its field, its text the value.
class ValueLabelAccessible : public QAccessibleWidget {
 public:
  explicit ValueLabelAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    QString value = widget()->property(kValueProperty).toString();
    switch (kind) {
      case QAccessible::Value:
      case QAccessible::Description:
        return value;
      default:
        return QAccessibleWidget::text(kind);
    }
  }
};

// A drop-down list with a name of its own. Qt names a drop-down list on Linux by its
// current entry (a drive list would be "c: [/]"), for a label beside it to say what it
// is; these are named for what they are, and their entry is their value.
class NamedComboAccessible : public QAccessibleWidget {
 public:
  explicit NamedComboAccessible(QComboBox* combo)
      : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name:
        return widget()->accessibleName();
      case QAccessible::Value:
      case QAccessible::Description:
        return Combo()->currentText();
      default:
        return QAccessibleWidget::text(kind);
    }
  }
  // Its one child is the list of its entries, as for Qt's own drop-down lists.
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == Combo()->view() ? 0 : -1;
  }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (auto* combo = qobject_cast<QComboBox*>(widget);
      combo && combo->property(kNamedProperty).toBool())
    return new NamedComboAccessible(combo);
  if (widget->property(kHolderProperty).toBool()) return new HolderAccessible(widget);
  if (widget->property(kValueProperty).isValid()) return new ValueLabelAccessible(widget);
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

void MarkAsHolder(QWidget* widget) {
  widget->setProperty(kHolderProperty, true);
}

void MarkAsValueLabel(QWidget* label, const QString& value) {
  const bool changed = label->property(kValueProperty).toString() != value;
  label->setProperty(kValueProperty, value);
  if (changed && QAccessible::isActive()) {
    QAccessibleEvent event(label, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
  }
}

void MarkAsNamedList(QWidget* combo) {
  combo->setProperty(kNamedProperty, true);
}

}  // namespace bakrun::forms::qt
