#include "winhelp/help_window.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"

namespace bakrun::winhelp {
namespace {

using bakrun::platform::ToQString;

constexpr int kBlockRole = Qt::UserRole;
constexpr int kDeepestListedHeading = 3;

QString ErrorPage(const HelpFile& help) {
  return "<h2>Help is not available</h2><p>" + ToQString(help.error).toHtmlEscaped() + "</p>";
}

}  // namespace

HelpWindow::HelpWindow(const HelpFile& help, QWidget* parent)
    : QWidget(parent), text_(new QTextBrowser), contents_(new QListWidget), find_(new QLineEdit) {
  setWindowTitle(kHelpWindowTitle);
  text_->setObjectName("text");
  contents_->setObjectName("contents");
  find_->setObjectName("find");
  find_->setPlaceholderText("Find in this help (Enter for the next place)");
  text_->setOpenExternalLinks(true);

  auto* findRow = new QHBoxLayout;
  auto* findLabel = new QLabel("&Find:");
  findLabel->setBuddy(find_);
  findRow->addWidget(findLabel);
  findRow->addWidget(find_);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(contents_);
  splitter->addWidget(text_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 560});

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(findRow);
  layout->addWidget(splitter);
  resize(800, 620);

  if (help.ok() && help.log) {
    // A log is no Markdown: its backslashes and "|" must show as they are.
    setWindowTitle(ToQString(help.name));
    // Lines end with CR LF; the view wants one line break each and none after the last.
    QString lines = ToQString(help.text);
    lines.replace("\r\n", "\n");
    while (lines.endsWith('\n')) lines.chop(1);
    text_->setPlainText(lines);
    text_->setLineWrapMode(QTextEdit::NoWrap);
    contents_->hide();
    find_->setPlaceholderText("Find in this log (Enter for the next place)");
    showLogEnd_ = true;
    ShowEnd();
  } else if (help.ok()) {
    text_->setMarkdown(ToQString(help.text));
    FillContents();
  } else {
    text_->setHtml(ErrorPage(help));
    contents_->hide();
    find_->setEnabled(false);
  }

  connect(contents_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ShowTopic(contents_->row(item)); });
  connect(find_, &QLineEdit::returnPressed, this, [this] { FindNext(find_->text()); });
}

void HelpWindow::FillContents() {
  for (QTextBlock block = text_->document()->begin(); block.isValid(); block = block.next()) {
    int level = block.blockFormat().headingLevel();
    if (level < 1 || level > kDeepestListedHeading) continue;
    auto* item = new QListWidgetItem(QString(qsizetype{2} * (level - 1), ' ') + block.text());
    item->setData(kBlockRole, block.blockNumber());
    contents_->addItem(item);
  }
}

void HelpWindow::ShowTopic(int row) {
  QListWidgetItem* item = contents_->item(row);
  if (!item) return;
  QTextBlock block = text_->document()->findBlockByNumber(item->data(kBlockRole).toInt());
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  text_->setTextCursor(cursor);
  // The document's margin stays above the heading, as above the first one.
  QTextDocument* document = text_->document();
  QRectF place = document->documentLayout()->blockBoundingRect(block);
  text_->verticalScrollBar()->setValue(static_cast<int>(place.top() - document->documentMargin()));
}

void HelpWindow::ShowEnd() {
  // At the start of the last line, so that a long line does not scroll the view sideways
  // past the time and the result that each line starts with.
  text_->moveCursor(QTextCursor::End);
  text_->moveCursor(QTextCursor::StartOfBlock);
  text_->ensureCursorVisible();
  text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
  text_->horizontalScrollBar()->setValue(0);
}

void HelpWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The layout of a long text is only complete once the window has its size.
  if (showLogEnd_) ShowEnd();
}

bool HelpWindow::FindNext(const QString& text) {
  if (text.isEmpty()) return false;
  if (text_->find(text)) return true;
  QTextCursor start(text_->document());
  text_->setTextCursor(start);
  return text_->find(text);
}

}  // namespace bakrun::winhelp
