#pragma once
// The program icon: 32 by 32 pixels in the 16 colours of the standard VGA palette,
// drawn at run time so that no picture file has to ship with the program.

#include <QIcon>
#include <QImage>

namespace bakrun::forms::qt {

QImage ProgramIconImage();
QIcon ProgramIcon();

}  // namespace bakrun::forms::qt
