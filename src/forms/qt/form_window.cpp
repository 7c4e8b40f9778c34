#include "forms/qt/form_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "forms/qt/accessible_controls.h"
#include "forms/qt/list_view.h"
#include "forms/qt/program_icon.h"
#include "forms/qt/tip_text.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/window_place.h"

namespace bakrun::forms::qt {

using platform::ToQString;

namespace {

QColor ToQColor(const Color& c) {
  return QColor(c.red, c.green, c.blue);
}

// Text on a fixed background takes a fixed colour too: the desktop's text colour is
// made for the desktop's background, and under a dark palette it is light on light grey.
QColor FixedTextColourFor(const QColor& background) {
  const double luminance =
      0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
  return luminance > 0.4 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

// A caption as words: "a&dd" is "add", "&&" an ampersand.
QString WithoutAccelerator(const std::string& caption) {
  QString text = ToQString(caption);
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

int MouseButtonNumber(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return Panel::kLeftButton;
    case Qt::RightButton:
      return Panel::kRightButton;
    case Qt::MiddleButton:
      return 4;
    default:
      return 0;
  }
}

// A picture box: forwards presses on its own surface only, never those on a control it
// holds (labels let presses through to their parent, so the child is looked up).
class PanelWidget : public QWidget {
 public:
  PanelWidget(Panel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QPoint at = event->position().toPoint();
    if (childAt(at) == nullptr) {
      pressedOnSurface_ = true;
      panel_.MouseDown(MouseButtonNumber(event->button()), ToTwips(at.x()), ToTwips(at.y()));
    }
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (pressedOnSurface_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
      panel_.Click();
    }
    pressedOnSurface_ = false;
    event->accept();
  }

 private:
  Panel& panel_;
  bool pressedOnSurface_ = false;
};

// A text box takes text, never a command: Alt with a key is the window's access key (a
// menu or a button), which Qt would otherwise type into the box as its letter.
class TextBoxWidget : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->modifiers() & Qt::AltModifier) {
      event->ignore();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

// A drop-down list changes only by a deliberate choice: a turn of the mouse wheel over
// it (which Qt reports as a choice) would pick an entry nobody chose.
class ComboWidget : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

Qt::Alignment ToQtAlignment(Alignment alignment) {
  switch (alignment) {
    case Alignment::Right:
      return Qt::AlignRight | Qt::AlignTop;
    case Alignment::Center:
      return Qt::AlignHCenter | Qt::AlignTop;
    case Alignment::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

void FillCombo(QComboBox* combo, const ListControl& control) {
  QSignalBlocker block(combo);
  combo->clear();
  for (const auto& item : control.Items()) combo->addItem(ToQString(item.text));
  combo->setCurrentIndex(control.ListIndex());
}

}  // namespace

int ToPixels(int twips) {
  return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}
int ToTwips(int pixels) {
  return pixels * kTwipsPerPixel;
}

QMenu* BuildMenu(MenuItem& menu, QWidget* parent) {
  auto* qmenu = new QMenu(ToQString(menu.Caption()), parent);
  qmenu->setObjectName(ToQString(menu.Name()));
  for (const auto& item : menu.Items()) {
    MenuItem* entry = item.get();
    if (!entry->Items().empty()) {
      qmenu->addMenu(BuildMenu(*entry, qmenu));
      continue;
    }
    QAction* action = qmenu->addAction(ToQString(entry->Caption()));
    action->setObjectName(ToQString(entry->Name()));
    action->setCheckable(entry->Checkable());
    action->setChecked(entry->Checked());
    action->setEnabled(entry->Enabled());
    // The headless item owns the check mark: the click toggles it there, and the
    // action shows what the item holds afterwards.
    QObject::connect(action, &QAction::triggered, action, [entry, action] {
      entry->Click();
      action->setChecked(entry->Checked());
    });
    QObject::connect(qmenu, &QMenu::aboutToShow, action, [entry, action] {
      action->setChecked(entry->Checked());
      action->setEnabled(entry->Enabled());
    });
  }
  return qmenu;
}

FormWindow::FormWindow(Form& form) : QWidget(nullptr), form_(form) {
  setObjectName(ToQString(form.Name()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (!form.Menus().empty()) {
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    BuildMenus();
  }
  InstallAccessibleControls();
  client_ = new QWidget(this);
  client_->setObjectName("client");
  MarkAsHolder(client_);
  client_->setFixedSize(ToPixels(form.Geometry().width), ToPixels(form.Geometry().height));
  if (form.BackColor()) {
    client_->setAutoFillBackground(true);
    QPalette palette = client_->palette();
    palette.setColor(QPalette::Window, ToQColor(*form.BackColor()));
    palette.setColor(QPalette::WindowText, FixedTextColourFor(ToQColor(*form.BackColor())));
    client_->setPalette(palette);
  }
  layout->addWidget(client_);

  for (const auto& control : form.Controls()) {
    QWidget* parent = client_;
    if (control->Holder()) parent = WidgetOf(*control->Holder());
    QWidget* widget = CreateWidget(*control, parent ? parent : client_);
    widgets_[control.get()] = widget;
    control->SetObserver([this](Control& c, Change change, int index) { Sync(c, change, index); });
  }
  ApplyTabOrder();
  AttachLabelAccelerators();

  Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
  if (form.FrameBorder() == Border::None) flags = Qt::Window | Qt::FramelessWindowHint;
  setWindowFlags(flags);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  if (!form.IconName().empty()) setWindowIcon(ProgramIcon());
  form.SetObserver([this](Form&, Form::FormChange change) { SyncForm(change); });
  for (auto change : {Form::FormChange::Caption, Form::FormChange::Place, Form::FormChange::Focus})
    SyncForm(change);
}

FormWindow::~FormWindow() {
  EndModal();
  Detach();
}

void FormWindow::Detach() {
  if (detached_) return;
  detached_ = true;
  form_.SetObserver(nullptr);
  for (const auto& control : form_.Controls()) control->SetObserver(nullptr);
  for (const auto& menu : form_.Menus()) menu->SetObserver(nullptr);
  // Widgets may still deliver a queued signal; none may reach the form any more.
  for (auto& [control, widget] : widgets_) {
    widget->disconnect(this);
    if (auto* view = dynamic_cast<ListView*>(widget)) {
      view->selectionModel()->disconnect(this);
      view->Lines().Detach();
    }
  }
  widgets_.clear();
}

QWidget* FormWindow::WidgetOf(const Control& control) const {
  auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second;
}

void FormWindow::BuildMenus() {
  for (const auto& menu : form_.Menus()) menuBar_->addMenu(BuildMenu(*menu, menuBar_));
}

QWidget* FormWindow::CreateWidget(Control& control, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (control.Kind()) {
    case ControlKind::Label: {
      auto* label = new QLabel(parent);
      // Captions carry names from outside (paths, archive entries and comments): a name
      // such as "<h1>x</h1>" must show as it is, never as formatted text.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      widget = label;
      break;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);
      button->setDefault(false);
      auto& model = static_cast<Button&>(control);
      connect(button, &QPushButton::clicked, this, [&model] { model.Click(); });
      widget = button;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(parent);
      auto& model = static_cast<CheckBox&>(control);
      connect(box, &QCheckBox::clicked, this,
              [&model](bool checked) { model.SetValue(checked ? 1 : 0); });
      widget = box;
      break;
    }
    case ControlKind::TextBox: {
      auto* edit = new TextBoxWidget(parent);
      auto& model = static_cast<TextBox&>(control);
      connect(edit, &QLineEdit::textEdited, this,
              [&model](const QString& text) { model.SetText(text.toUtf8().toStdString()); });
      widget = edit;
      break;
    }
    case ControlKind::ListBox: {
      auto& model = static_cast<ListControl&>(control);
      auto* list = new ListView(model, parent);
      // A change of the current line, by mouse or keyboard, is the user's selection.
      // Focus arriving by Tab makes a row current without selecting it: only the
      // selected row counts.
      connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [list, &model] {
        if (list->FollowingControl()) return;
        const int row = list->SelectedRow();
        if (row < 0) {
          // Ctrl+click or Ctrl+Space can empty a Qt list; the user cannot empty
          // this kind of list box, and a selection still held but no longer shown
          // would let "delete" remove an archive that looks unselected.
          if (model.ListIndex() >= 0) list->ShowSelection(model.ListIndex());
          return;
        }
        if (row == model.ListIndex()) return;
        if (list->MovingByKey() && model.KeysMoveHighlightOnly()) {
          model.Highlight(row);
        } else {
          model.SetListIndex(row);
        }
      });
      connect(list, &QListView::doubleClicked, this, [&model] { model.DoubleClick(); });
      widget = list;
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = new ComboWidget(parent);
      combo->setEditable(false);
      MarkAsNamedList(combo);
      auto& model = static_cast<ListControl&>(control);
      connect(combo, &QComboBox::activated, this,
              [&model](int index) { model.SetListIndex(index); });
      widget = combo;
      break;
    }
    case ControlKind::Panel: {
      widget = new PanelWidget(static_cast<Panel&>(control), parent);
      widget->setFocusPolicy(Qt::NoFocus);
      MarkAsHolder(widget);
      break;
    }
    case ControlKind::Timer:
      widget = new QWidget(parent);
      break;
  }
  widget->setObjectName(ToQString(control.Name()));
  ApplyLook(control, widget);
  widgets_[&control] = widget;  // Sync finds the widget through the map
  for (Change change : {Change::Geometry, Change::Caption, Change::ItemsCleared, Change::Value,
                        Change::Enabled, Change::Visible}) {
    Sync(control, change, -1);
  }
  return widget;
}

void FormWindow::ApplyLook(Control& control, QWidget* widget) {
  QPalette palette = widget->palette();
  if (control.BackColor()) {
    widget->setAutoFillBackground(true);
    palette.setColor(QPalette::Window, ToQColor(*control.BackColor()));
    palette.setColor(QPalette::Button, ToQColor(*control.BackColor()));
  }
  // Set on each widget itself: a colour inherited from the holder does not reach its
  // children once a style sheet is in force.
  if (std::optional<Color> surface = SurfaceColourOf(control)) {
    const QColor text = FixedTextColourFor(ToQColor(*surface));
    palette.setColor(QPalette::WindowText, text);
    if (control.BackColor()) palette.setColor(QPalette::ButtonText, text);
  }
  if (control.ForeColor()) {
    palette.setColor(QPalette::WindowText, ToQColor(*control.ForeColor()));
    palette.setColor(QPalette::ButtonText, ToQColor(*control.ForeColor()));
  }
  widget->setPalette(palette);
  if (!control.TextFont().face.empty() || control.TextFont().points > 0) {
    QFont font = widget->font();
    if (!control.TextFont().face.empty()) {
      font.setFamily(ToQString(control.TextFont().face));
      font.setStyleHint(QFont::SansSerif);
    }
    if (control.TextFont().points > 0) font.setPointSizeF(control.TextFont().points);
    widget->setFont(font);
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setAlignment(ToQtAlignment(control.TextAlignment()));
    label->setFrameShape(control.HasBorder() ? QFrame::Box : QFrame::NoFrame);
    label->setFrameShadow(QFrame::Plain);
  }
  if (!control.TabStop()) widget->setFocusPolicy(Qt::NoFocus);
  widget->setToolTip(ToQString(control.ToolTip()));
  if (auto* label = qobject_cast<QLabel*>(widget)) ShowLabelCaption(control, label);
}

void FormWindow::ShowLabelCaption(const Control& control, QLabel* label) {
  const QString caption = ToQString(control.Caption());
  // A label named apart from its caption shows the value of what it is named after.
  if (!control.AccessibleName().empty()) MarkAsValueLabel(label, caption);
  if (!control.OneLine()) {
    label->setWordWrap(true);
    label->setText(caption);
    return;
  }
  label->setWordWrap(false);
  QString line = caption;
  line.replace(QLatin1String("\r\n"), QLatin1String(" "));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const int room = label->contentsRect().width() - 2 * label->margin();
  const Qt::TextElideMode cut = control.CutInMiddle() ? Qt::ElideMiddle : Qt::ElideRight;
  const QString shown = label->fontMetrics().elidedText(line, cut, std::max(room, 0));
  label->setText(shown);
  if (shown == caption) {
    label->setToolTip(ToQString(control.ToolTip()));
  } else {
    // The whole value, in lines no wider than half the screen: a long name must not run
    // off its edge.
    const QRect screen =
        label->screen() ? label->screen()->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics metrics(QToolTip::font());
    label->setToolTip(ValueTip(caption, metrics, std::max(screen.width() / 2, 200),
                               std::max(screen.height() / metrics.lineSpacing() - 2, 3)));
  }
  label->setAccessibleName(AccessibleNameOf(control));
  label->setAccessibleDescription(caption);  // the whole value for assistive tools
}

// The caption says what most controls are. A list or drop-down list without a name of
// its own is named by the label before it, which says what it holds.
QString FormWindow::AccessibleNameOf(const Control& control) const {
  if (!control.AccessibleName().empty()) return ToQString(control.AccessibleName());
  const bool holdsLines =
      control.Kind() == ControlKind::ListBox || control.Kind() == ControlKind::ComboBox;
  if (!holdsLines || !control.Caption().empty()) return WithoutAccelerator(control.Caption());
  const auto& controls = form_.Controls();
  QString name;
  for (const auto& other : controls) {
    if (other.get() == &control) break;
    if (other->Kind() == ControlKind::Label && other->Holder() == control.Holder() &&
        !other->Caption().empty() && other->Visible()) {
      name = WithoutAccelerator(other->Caption());
    }
  }
  return name;
}

// The fixed colour that a control's text stands on: its own background, or that of the
// panel, frame or form that holds it; none when the desktop's colour shows through.
std::optional<Color> FormWindow::SurfaceColourOf(const Control& control) const {
  for (const Control* c = &control; c != nullptr; c = c->Holder()) {
    if (c->BackColor()) return c->BackColor();
  }
  return form_.BackColor();
}

bool FormWindow::LiesOutsideItsHolder(const Control& control) const {
  const Rect& r = control.Geometry();
  const Rect& area = control.Holder() ? control.Holder()->Geometry() : form_.Geometry();
  return r.left >= area.width || r.top >= area.height || r.left + r.width <= 0 ||
         r.top + r.height <= 0;
}

// A timer is no window; a holder of state placed outside its window's area, or wholly
// under a coloured panel drawn over it, is never seen, nor is a control a pixel wide or
// high, of which nothing can be read. None is shown, so assistive tools do not offer
// them either.
bool FormWindow::Seen(const Control& control) const {
  const Rect& r = control.Geometry();
  return control.Visible() && control.Kind() != ControlKind::Timer && ToPixels(r.width) > 1 &&
         ToPixels(r.height) > 1 && !LiesOutsideItsHolder(control) && !CoveredByALaterPanel(control);
}

// Controls of one holder are drawn in the order they were added, each over the earlier
// ones; a list box, or a panel with a colour of its own, hides what lies wholly under it
// (the picker's second "&Files" label lies under the directory list).
bool FormWindow::CoveredByALaterPanel(const Control& control) const {
  const auto& controls = form_.Controls();
  auto it = std::find_if(controls.begin(), controls.end(),
                         [&](const auto& c) { return c.get() == &control; });
  if (it == controls.end()) return false;
  const Rect& r = control.Geometry();
  for (++it; it != controls.end(); ++it) {
    const Control& over = **it;
    const bool opaque = over.Kind() == ControlKind::ListBox ||
                        (over.Kind() == ControlKind::Panel && over.BackColor());
    if (!opaque || over.Holder() != control.Holder() || !over.Visible()) continue;
    const Rect& p = over.Geometry();
    if (p.left <= r.left && p.top <= r.top && r.left + r.width <= p.left + p.width &&
        r.top + r.height <= p.top + p.height)
      return true;
  }
  return false;
}

// A panel moved, hidden, shown or coloured: the controls added before it beside it may
// have come into view or gone out of it.
void FormWindow::ShowWhatPanelsLeaveSeen(const Control& panel) {
  for (const auto& control : form_.Controls()) {
    if (control.get() == &panel) break;
    if (control->Holder() != panel.Holder()) continue;
    if (QWidget* widget = WidgetOf(*control)) widget->setVisible(Seen(*control));
  }
}

void FormWindow::Sync(Control& control, Change change, int index) {
  QWidget* widget = WidgetOf(control);
  if (!widget || syncing_) return;
  syncing_ = true;
  switch (change) {
    case Change::Geometry: {
      const Rect& r = control.Geometry();
      widget->setGeometry(ToPixels(r.left), ToPixels(r.top), ToPixels(r.width), ToPixels(r.height));
      if (auto* label = qobject_cast<QLabel*>(widget)) ShowLabelCaption(control, label);
      widget->setVisible(Seen(control));
      if (control.Kind() == ControlKind::Panel || control.Kind() == ControlKind::ListBox)
        ShowWhatPanelsLeaveSeen(control);
      break;
    }
    case Change::Visible:
      widget->setVisible(Seen(control));
      if (control.Kind() == ControlKind::Panel || control.Kind() == ControlKind::ListBox)
        ShowWhatPanelsLeaveSeen(control);
      break;
    case Change::Enabled:
      widget->setEnabled(control.Enabled());
      break;
    case Change::Caption:
      if (auto* label = qobject_cast<QLabel*>(widget)) ShowLabelCaption(control, label);
      if (auto* button = qobject_cast<QPushButton*>(widget))
        button->setText(ToQString(control.Caption()));
      if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setText(ToQString(control.Caption()));
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QString text = ToQString(control.Caption());
        if (edit->text() != text) edit->setText(text);
      }
      widget->setAccessibleName(AccessibleNameOf(control));
      break;
    case Change::Look:
      ApplyLook(control, widget);
      if (control.Kind() == ControlKind::Panel) ShowWhatPanelsLeaveSeen(control);
      break;
    case Change::Value:
      if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QSignalBlocker block(box);
        box->setChecked(static_cast<CheckBox&>(control).Value() == 1);
      }
      break;
    case Change::ItemAdded:
    case Change::ItemRemoved:
    case Change::ItemsCleared:
    case Change::ItemsReset:
    case Change::Selection: {
      // Every control is brought up to date once (ItemsCleared included): only a list is
      // one to cast.
      if (control.Kind() != ControlKind::ListBox && control.Kind() != ControlKind::ComboBox) break;
      auto& list = static_cast<ListControl&>(control);
      // Lines added in a batch arrive as one reset each: refill the widget once, when the
      // batch is over, instead of once a line. Until then the refill covers every change.
      if (change == Change::ItemsReset || refillPending_.count(&control)) {
        if (refillPending_.insert(&control).second) {
          QTimer::singleShot(0, this, [this, &control] {
            if (!refillPending_.erase(&control) || detached_) return;
            Sync(control, Change::ItemsCleared, -1);
          });
        }
        break;
      }
      if (auto* view = dynamic_cast<ListView*>(widget)) {
        if (change == Change::ItemAdded && index >= 0) {
          view->InsertLine(index);
        } else if (change == Change::ItemRemoved && index >= 0) {
          view->RemoveLine(index);
        } else if (change != Change::Selection) {
          view->ResetLines();
        }
        // The highlight shows the control's selection. Qt would move it onto the next line
        // when the selected one is removed, showing a selection that the control does not
        // have (and a click on that line would then select nothing).
        view->ShowSelection(list.ListIndex());
      } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QSignalBlocker block(combo);
        if (change == Change::ItemAdded && index >= 0) {
          combo->insertItem(index, ToQString(list.ItemText(index)));
          combo->setCurrentIndex(list.ListIndex());
        } else if (change == Change::ItemRemoved && index >= 0) {
          combo->removeItem(index);
          combo->setCurrentIndex(list.ListIndex());
        } else if (change == Change::Selection) {
          combo->setCurrentIndex(list.ListIndex());
        } else {
          FillCombo(combo, list);
        }
      }
      break;
    }
    case Change::Focus:
      widget->setFocus();
      break;
  }
  syncing_ = false;
}

// Only what changed is applied: a new caption must not move a window that the user has
// dragged elsewhere, nor take the focus from where the user left it.
void FormWindow::SyncForm(Form::FormChange change) {
  switch (change) {
    case Form::FormChange::Caption:
      setWindowTitle(ToQString(form_.Caption()));
      break;
    case Form::FormChange::Place:
      // A place the program chose stands; centring again once framed would undo it.
      centringAgain_ = false;
      move(ToPixels(form_.Geometry().left), ToPixels(form_.Geometry().top));
      break;
    case Form::FormChange::Focus:
      if (form_.Focused()) {
        if (QWidget* widget = WidgetOf(*form_.Focused())) widget->setFocus();
      }
      break;
  }
}

// A label's accelerator ("&Directories") moves the focus to the control that follows it,
// as the window system does; Qt shows the underline only for a label with a buddy.
void FormWindow::AttachLabelAccelerators() {
  const auto& controls = form_.Controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i]->Kind() != ControlKind::Label ||
        controls[i]->Caption().find('&') == std::string::npos)
      continue;
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      ControlKind kind = controls[j]->Kind();
      if (kind == ControlKind::Label || kind == ControlKind::Panel || kind == ControlKind::Timer)
        continue;
      if (auto* label = qobject_cast<QLabel*>(WidgetOf(*controls[i])))
        label->setBuddy(WidgetOf(*controls[j]));
      break;
    }
  }
}

void FormWindow::ApplyTabOrder() {
  QWidget* previous = nullptr;
  for (Control* control : form_.TabOrder()) {
    QWidget* widget = WidgetOf(*control);
    if (!widget) continue;
    widget->setFocusPolicy(Qt::StrongFocus);
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

void FormWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (form_.Focused()) {
    if (QWidget* widget = WidgetOf(*form_.Focused())) widget->setFocus();
  }
  CenterIfNowFramed();
}

void FormWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  CenterIfNowFramed();
}

void FormWindow::CenterAgainWhenFramed() {
  centringAgain_ = true;
  if (isVisible()) CenterIfNowFramed();
}

// The window manager adds its frame once the window is shown; a move event follows.
void FormWindow::CenterIfNowFramed() {
  if (!centringAgain_ || detached_ || !isVisible()) return;
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
  if (frame.isNull()) return;  // not framed yet, or never (no window manager)
  centringAgain_ = false;
  const platform::ScreenSize screen = form_.Host().Screen();
  const QPoint placed(ToPixels(form_.Geometry().left), ToPixels(form_.Geometry().top));
  if (auto place = platform::RecentredPlace({ToPixels(screen.width), ToPixels(screen.height)},
                                            inner.size(), frame, placed, outer.topLeft()))
    form_.Move(ToTwips(place->x()), ToTwips(place->y()));
}

void FormWindow::RunModal() {
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  modalLoop_ = &loop;
  loop.exec();
  modalLoop_ = nullptr;
}

void FormWindow::EndModal() {
  if (modalLoop_) modalLoop_->quit();
}

void FormWindow::MakeTopmost() {
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
    // Changing the flag hides the window; it comes back without taking the activation,
    // and a window that was active stays active.
    bool wasVisible = isVisible();
    bool wasActive = isActiveWindow();
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible) show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (wasActive) activateWindow();
  }
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The form decides: by default closing from the frame unloads it, which destroys us.
  event->ignore();
  if (!detached_) form_.CloseFromFrame();
}

void FormWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (!detached_ && event->type() == QEvent::ActivationChange && isActiveWindow())
    form_.Activated();
}

}  // namespace bakrun::forms::qt
