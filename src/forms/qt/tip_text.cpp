#include "forms/qt/tip_text.h"

#include <algorithm>

namespace bakrun::forms::qt {
namespace {

bool BreaksAfter(QChar c) {
  return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(',') ||
         c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.') ||
         c == QLatin1Char(';') || c == QLatin1Char(':');
}

// How many characters from the start of `text` fit in `width`: one at the least. Every
// character is a pixel wide at least, so no more than `width` of them are measured, and
// a value of 64 KB costs no more than a short one per line.
qsizetype CharactersThatFit(const QString& text, const QFontMetrics& metrics, int width) {
  qsizetype low = 1;
  qsizetype high = std::min<qsizetype>(text.size(), width);
  while (low < high) {
    const qsizetype middle = (low + high + 1) / 2;
    if (metrics.horizontalAdvance(text.left(middle)) <= width) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

void WrapOneLine(QString rest, const QFontMetrics& metrics, int width, QStringList& out) {
  for (;;) {
    if (rest.size() <= width && metrics.horizontalAdvance(rest) <= width) break;
    const qsizetype fits = CharactersThatFit(rest, metrics, width);
    if (fits >= rest.size()) break;
    qsizetype cut = fits;
    const qsizetype space = rest.lastIndexOf(QLatin1Char(' '), fits - 1);
    if (space > 0) {
      cut = space + 1;
    } else {
      for (qsizetype i = fits - 1; i > 0; --i) {
        if (BreaksAfter(rest[i])) {
          cut = i + 1;
          break;
        }
      }
    }
    out.push_back(rest.left(cut));
    rest.remove(0, cut);
  }
  out.push_back(rest);
}

}  // namespace

QStringList WrappedLines(const QString& text, const QFontMetrics& metrics, int width) {
  QString normal = text;
  normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines;
  for (const QString& line : normal.split(QLatin1Char('\n')))
    WrapOneLine(line, metrics, std::max(width, 1), lines);
  return lines;
}

QString ValueTip(const QString& text, const QFontMetrics& metrics, int width, int maxLines) {
  if (text.isEmpty()) return {};
  QStringList lines = WrappedLines(text, metrics, width);
  if (maxLines > 0 && lines.size() > maxLines) {
    lines.resize(maxLines - 1);
    lines.push_back(QStringLiteral("..."));
  }
  QStringList escaped;
  for (const QString& line : lines) escaped.push_back(line.toHtmlEscaped());
  // "pre": the lines are ours, spaces kept; Qt would wrap rich text again at its own width.
  return QStringLiteral("<p style=\"white-space:pre\">") + escaped.join(QStringLiteral("<br>")) +
         QStringLiteral("</p>");
}

}  // namespace bakrun::forms::qt
