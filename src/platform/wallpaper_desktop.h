// Telling the desktop in use about a new wallpaper: its own settings tool,
// else the desktop portal, else (X11 without a desktop of its own) the root
// window.
#pragma once

#include <QString>

#include <functional>

#include "platform/platform.h"

namespace saver {

// `currentDesktop` is $XDG_CURRENT_DESKTOP (a colon-separated list). Tools
// are looked up on $PATH and run with argument lists. A desktop whose tool
// runs is done by it or fails with it; one without its tool, or an unknown
// desktop, goes to the portal, then to `x11Root` when given and the desktop
// keeps no background of its own. Mode 0 tiled, 1 centred, 2 stretched.
DesktopOutcome SetDesktopWallpaper(const QString& path, int mode, const QString& currentDesktop,
                                   const std::function<DesktopOutcome()>& x11Root,
                                   int portalTimeoutMs = 3000);

}  // namespace saver
