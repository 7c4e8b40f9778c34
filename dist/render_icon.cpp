// render_icon: writes the icon the program draws as PNG files of the hicolor icon theme,
// so the desktop menu shows the same picture as the program's windows. Run at build time
// on Qt's offscreen platform; no display is needed.
//
//   render_icon OUTPUT_DIR NAME
//
// writes OUTPUT_DIR/SIZExSIZE/apps/NAME.png for every size a menu or launcher asks for.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "forms/qt/program_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: render_icon OUTPUT_DIR NAME\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QString outputDir = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);

  const QImage icon = bakrun::forms::qt::ProgramIconImage().convertToFormat(QImage::Format_ARGB32);
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // The icon is pixel art: whole multiples keep its pixels sharp; smaller sizes are
    // averaged so no line of the picture drops out.
    const Qt::TransformationMode mode =
        size % icon.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, mode);
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outputDir).arg(size);
    if (!QDir().mkpath(dir) || !scaled.save(dir + "/" + name + ".png", "PNG")) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
