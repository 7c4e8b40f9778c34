/*
 * Draws the icon from a grid of characters, each of which becomes an index into a colour table of
 * 17 entries. The image is then converted to a pixmap and wrapped as an icon. Nothing is cached,
 * so each call draws the picture again.
 */
#include "forms/qt/program_icon.h"

#include <QPixmap>

namespace bakrun::forms::qt {
namespace {

// The 16 colours of the VGA palette, by index.
const QRgb kPalette[16] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// A floppy disk with a green arrow into it: backing up. One character per pixel,
// an index into the palette as a hexadecimal digit, '.' transparent.
const char* const kPixels[32] = {
    "................................", "..444444444444444444444444444...",
    "..4CC777777777777777777777CC44..", "..4CC7FFFFFFFFFFFFFFFFFFF7CC444.",
    "..4CC7FFFFFFFFFFFFFFFFFFF7CCC44.", "..4CC7F000000000000000FFF7CCCC4.",
    "..4CC7FFFFFFFFFFFFFFFFFFF7CCCC4.", "..4CC7F00000000000FFFFFFF7CCCC4.",
    "..4CC7FFFFFFFFFFFFFFFFFFF7CCCC4.", "..4CC7FFFFFFFF22FFFFFFFFF7CCCC4.",
    "..4CC7FFFFFFFF22FFFFFFFFF7CCCC4.", "..4CC7FFFFFFFF22FFFFFFFFF7CCCC4.",
    "..4CC7FFFFFF222222FFFFFFF7CCCC4.", "..4CC7FFFFFFF2222FFFFFFFF7CCCC4.",
    "..4CC7FFFFFFFF22FFFFFFFFF7CCCC4.", "..4CC777777777777777777777CCCC4.",
    "..4CCCCCCCCCCCCCCCCCCCCCCCCCCC4.", "..4CCCCCCCCCCCCCCCCCCCCCCCCCCC4.",
    "..4CCCC88888888888888888888CCC4.", "..4CCCC87777777777777777778CCC4.",
    "..4CCCC87700007777777777778CCC4.", "..4CCCC87700007777777777778CCC4.",
    "..4CCCC87700007777777777778CCC4.", "..4CCCC87700007777777777778CCC4.",
    "..4CCCC87700007777777777778CCC4.", "..4CCCC87777777777777777778CCC4.",
    "..4CCCC88888888888888888888CCC4.", "..4CCCCCCCCCCCCCCCCCCCCCCCCCCC4.",
    "..44444444444444444444444444444.", "................................",
    "..........BBBBBBBBBBBB..........", "................................",
};

}  // namespace

QImage ProgramIconImage() {
  QImage image(32, 32, QImage::Format_Indexed8);
  // An indexed image starts without colours, so the table is sized and filled before the pixels
  // refer to it: 0 to 15 for the palette and 16 for transparency.
  image.setColorCount(17);
  for (int i = 0; i < 16; ++i) image.setColor(i, kPalette[i]);
  // Only alpha 0 sets this entry apart from entry 0, which is opaque black.
  image.setColor(16, qRgba(0, 0, 0, 0));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      char c = kPixels[y][x];
      // The dot is tested first because it sorts below the digits: as a digit it would give 46 -
      // 48 = -2. '7' gives 7 and 'C' gives 2 + 10 = 12. Letters must be capitals, since 'a' would
      // give 42, outside the table.
      int index = c == '.' ? 16 : (c <= '9' ? c - '0' : c - 'A' + 10);
      image.setPixel(x, y, static_cast<uint>(index));
    }
  }
  return image;
}

QIcon ProgramIcon() {
  // A QPixmap needs a running QGuiApplication, so call this only after the application object
  // exists; the QImage above does not need one.
  return QIcon(QPixmap::fromImage(ProgramIconImage()));
}

}  // namespace bakrun::forms::qt
