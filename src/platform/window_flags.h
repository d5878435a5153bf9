// Window flags that depend on the windowing system.
#pragma once

#include <Qt>

namespace saver {

// Above every other window. On X11 the window manager is bypassed as well:
// without one nothing else would keep the window above the others.
inline Qt::WindowFlags StayOnTopFlags() {
  return Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
}

}  // namespace saver
