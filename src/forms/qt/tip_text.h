#pragma once
// The tool tip that shows a value in full where its label cuts it short (a long file name
// in the archive viewer, a comment of several lines): broken into lines that fit the
// screen, and given as escaped rich text, so that a name holding "<b>" or "<img ...>"
// shows as the characters it holds.

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace bakrun::forms::qt {

// The text's lines, each at most `width` pixels wide in `metrics`: its own line breaks
// (CR LF, LF or CR) kept, a longer line broken after a space where it can, else after a
// path separator or other punctuation, else between any two characters.
QStringList WrappedLines(const QString& text, const QFontMetrics& metrics, int width);

// The tip for a value: its wrapped lines as rich text that shows them exactly, at most
// `maxLines` of them (the last then "..."), so that it fits the screen both ways.
QString ValueTip(const QString& text, const QFontMetrics& metrics, int width, int maxLines);

}  // namespace bakrun::forms::qt
