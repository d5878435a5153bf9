// The session under Linux: X11 (xcb) or Wayland.
#include <QGuiApplication>
#include <QWindow>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "platform/session.h"

namespace saver {
namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

std::string RunningProgramPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

bool WaylandSession() { return !Set("QT_QPA_PLATFORM") && Set("WAYLAND_DISPLAY"); }

void PrepareWaylandWindows() {
  // Qt takes a window whose frame callback is 100 ms late for hidden and
  // stops drawing it. Sway sends none to a window it moved to another output
  // until that output is redrawn, which only the window's next frame does:
  // a show's still window stayed unshown there. 0 turns the check off.
  if (WaylandSession() && !Set("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT"))
    setenv("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "0", 1);
}

bool UseX11ForForeignWindow() {
  // A platform named by the user (or a test's offscreen one) is kept.
  if (!WaylandSession()) return true;
  if (!Set("DISPLAY")) return false;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

bool OnWayland() { return QGuiApplication::platformName().startsWith("wayland"); }

Qt::WindowFlags StayOnTopFlags() {
  if (OnWayland()) return {};
  return Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
}

void PlaceOnMonitor(QWidget* window, const QRect& monitor) {
  if (!OnWayland()) {
    window->setGeometry(monitor);
    return;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  for (QScreen* s : QGuiApplication::screens())
    if (s->geometry() == monitor) screen = s;
  if (!screen) return;
  window->setScreen(screen);
  // The position is the compositor's; Qt picks the screen from it.
  window->setGeometry(monitor);
  // Asked again after a move: the state alone would stay on the old output.
  if (window->isVisible() && window->windowHandle() && window->windowHandle()->screen() != screen) {
    window->hide();
    window->setWindowState(Qt::WindowFullScreen);
    window->show();
    return;
  }
  window->setWindowState(window->windowState() | Qt::WindowFullScreen);
}

}  // namespace saver
