#pragma once
// The help window: the help text in a browser, a contents list of its headings that
// scrolls a topic to the top, and a find box. A help file that cannot be shown gives the
// window a message that names it instead.

#include <QWidget>

#include "winhelp/help_file.h"

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace bakrun::winhelp {

inline constexpr const char* kHelpWindowTitle = "Bakrun Help";

class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(const HelpFile& help, QWidget* parent = nullptr);

  QTextBrowser& Text() const { return *text_; }
  // One entry per heading of the help text, indented by its level.
  QListWidget& Contents() const { return *contents_; }
  QLineEdit& FindBox() const { return *find_; }

  // Scrolls the topic of a contents entry to the top of the text.
  void ShowTopic(int row);
  // Scrolls to the end of the text, where a log's newest line is.
  void ShowEnd();
  // Selects the next place of the text after the cursor, wrapping once to the start.
  bool FindNext(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillContents();
  bool showLogEnd_ = false;

  QTextBrowser* text_;
  QListWidget* contents_;
  QLineEdit* find_;
};

}  // namespace bakrun::winhelp
