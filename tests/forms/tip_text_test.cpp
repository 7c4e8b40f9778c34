// The tip that shows a whole value: its lines fit the width, break where a reader
// expects, and the rich text shows the characters of a name, never markup.

#include "forms/qt/tip_text.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QTextDocument>

namespace bakrun::forms::qt {
namespace {

TEST(ValueTip, BreaksLongLinesWhereAReaderExpects) {
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::TypeWriter);
  if (!QFontInfo(font).fixedPitch()) GTEST_SKIP() << "no fixed-pitch font";
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(QString(10, QLatin1Char('x')));
  struct Case {
    QString text;
    QStringList lines;
  };
  const Case cases[] = {
      {"short", {"short"}},
      {"first line\r\nsecond\rthird\nfourth", {"first line", "second", "third", "fourth"}},
      {"aaaa bbbb cccc dddd", {"aaaa bbbb ", "cccc dddd"}},              // after a space
      {"C:\\data\\letters\\2026", {"C:\\data\\", "letters\\", "2026"}},  // after a separator
      {QString(25, QLatin1Char('x')),
       {QString(10, QLatin1Char('x')), QString(10, QLatin1Char('x')),
        QString(5, QLatin1Char('x'))}},
  };
  for (const Case& c : cases) {
    const QStringList lines = WrappedLines(c.text, metrics, width);
    EXPECT_EQ(lines, c.lines) << c.text.toStdString();
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width);
  }
}

TEST(ValueTip, ShowsMarkupInANameAsItsCharactersAndStaysOnTheScreen) {
  const QFontMetrics metrics{QFont()};
  const QString name = QStringLiteral("<b>bold</b> <img src=\"/etc/x.png\"> & more");
  QTextDocument shown;
  shown.setHtml(ValueTip(name, metrics, 10000, 10));
  EXPECT_EQ(shown.toPlainText(), name);

  // A value of many lines keeps to the lines the screen has room for.
  QString many;
  for (int i = 0; i < 100; ++i) many += QStringLiteral("line %1\n").arg(i);
  shown.setHtml(ValueTip(many, metrics, 10000, 5));
  EXPECT_EQ(shown.toPlainText(), QStringLiteral("line 0\nline 1\nline 2\nline 3\n..."));
  EXPECT_TRUE(ValueTip(QString(), metrics, 100, 5).isEmpty());
}

}  // namespace
}  // namespace bakrun::forms::qt
