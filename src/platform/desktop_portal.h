// The desktop portal on the session bus: the requests a Wayland client makes
// instead of reading the screen or writing the desktop's settings itself.
// Every request waits a bounded time and never longer.
#pragma once

#include <QImage>
#include <QString>

class QDBusConnection;

namespace saver {

// A connection of its own to the session bus under `name`; the address is
// read at each call, not once per process: a test points it elsewhere.
QDBusConnection SessionBusNamed(const QString& name);

struct PortalAnswer {
  enum class State {
    Absent,    // no session bus, or no portal offering the interface
    Answered,  // the portal answered: `response` 0 done, 1 cancelled, 2 refused
    TimedOut,  // no answer in time; the request was closed
    Failed,    // the call itself failed
  };
  State state = State::Absent;
  unsigned response = 2;
  QString reason;  // why, when not answered with 0
};

// org.freedesktop.portal.Wallpaper.SetWallpaperFile with the file opened for
// reading, without a preview, on the background.
PortalAnswer PortalSetWallpaperFile(const QString& path, int timeoutMs);

// org.freedesktop.portal.Screenshot, not interactive. The picture from the
// file the portal names (the file stays); null with `answer` saying why.
QImage PortalScreenshot(int timeoutMs, PortalAnswer* answer);

}  // namespace saver
