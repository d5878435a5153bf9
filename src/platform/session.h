// The graphical session the program runs in: X11 or Wayland, decided before
// the application object picks its platform, and what differs between them.
#pragma once

#include <Qt>

#include <string>

class QRect;
class QWidget;

namespace saver {

// The running file (a screensaver is a copy of the player), read before
// the application object exists.
std::string RunningProgramPath();

// Qt will pick its Wayland platform: no platform named, a Wayland display.
bool WaylandSession();

// Before the application object: settings Qt reads for Wayland windows.
void PrepareWaylandWindows();

// Showing inside a foreign window (the preview, a daemon's window) needs
// X11. Under a Wayland session with XWayland the program is steered to it;
// false when the session has no X11 display at all.
bool UseX11ForForeignWindow();

// Qt's Wayland platform is in use (after the application object exists).
bool OnWayland();

// Above every other window. On X11 the window manager is bypassed as well:
// without one nothing else would keep the window above the others. Wayland
// has neither: there the full-screen state does it.
Qt::WindowFlags StayOnTopFlags();

// Puts a show's window over one monitor: on X11 its geometry is the
// monitor's; on Wayland clients cannot place windows, so it asks the
// compositor for the full-screen state on that output.
void PlaceOnMonitor(QWidget* window, const QRect& monitor);

}  // namespace saver
