#pragma once
// Whether windows can be shown to anybody: the host's display, seen from the environment.

namespace bakrun::platform {

// True when a display is there to show windows on (DISPLAY or WAYLAND_DISPLAY set).
bool DisplayAvailable();

// True when a shown window would be seen: a display is there and Qt is not told to draw
// off screen. An invisible window must not wait for a key nobody can press.
bool WindowsCanBeSeen();

}  // namespace bakrun::platform
