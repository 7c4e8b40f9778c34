#pragma once
// Tool tips in a light yellow box (255, 255, 224) with black text, for every window.

class QApplication;

namespace bakrun::forms::qt {

void ApplyToolTipLook(QApplication& app);

}  // namespace bakrun::forms::qt
