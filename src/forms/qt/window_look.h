#pragma once
// The look every window shares: the default dialog font at the 8 points the layouts were
// drawn for, and tool tips in a light yellow box (255, 255, 224) with black text.

class QApplication;

namespace bakrun::forms::qt {

void ApplyWindowLook(QApplication& app);

}  // namespace bakrun::forms::qt
