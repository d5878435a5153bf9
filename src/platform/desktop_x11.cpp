// The Linux desktop under X11 (and what of it a Wayland session offers).
// Implements: monitors and their changes (Qt screens), screen grabs (the
// desktop portal's under Wayland), the cursor, the screensaver inhibit (the
// session bus), the PrintScreen block (passive key grabs), embedding into a
// foreign window and its size (Xlib), opening addresses, the wallpaper (the
// desktop's own tool, the portal, or the X11 root window), message boxes.
// Leaves out: the screensaver password services (the locker that runs us
// owns the password: changing it does nothing, checking it always passes).
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <future>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/desktop_portal.h"
#include "platform/flash_host_process.h"
#include "platform/platform.h"
#include "platform/session.h"
#include "platform/wallpaper_desktop.h"

namespace saver {
namespace {

Display* X11Display() {
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

int lastXError = 0;
int RecordXError(Display*, XErrorEvent* e) {
  lastXError = e->error_code;
  return 0;
}

// Runs Xlib calls with errors recorded instead of ending the process.
template <typename F>
bool WithXErrorsCaught(Display* d, F f) {
  XSync(d, False);
  lastXError = 0;
  auto old = XSetErrorHandler(RecordXError);
  f();
  XSync(d, False);
  XSetErrorHandler(old);
  return lastXError == 0;
}

QDBusMessage ScreenSaverCall(const char* method) {
  return QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver",
                                        "/org/freedesktop/ScreenSaver",
                                        "org.freedesktop.ScreenSaver", method);
}

bool SetRootBackground(const QString& path, int mode, int originX, int originY);

class SystemDesktop : public Desktop {
 public:
  ~SystemDesktop() override {
    SetScreenSaverRunning(false);
    if (grabbedFor_) BlockPrintScreen(nullptr, false);
  }

  std::vector<QRect> Monitors() override {
    std::vector<QRect> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) out.push_back(primary->geometry());
    for (QScreen* s : QGuiApplication::screens())
      if (s != primary) out.push_back(s->geometry());
    return out;
  }

  QImage GrabScreen() override {
    grabFailure_.clear();
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) {
      grabFailure_ = "there is no screen";
      return QImage();
    }
    if (!OnWayland()) return s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    // A Wayland client cannot read the screen: the desktop portal can, when
    // it answers at once without asking the user.
    PortalAnswer answer;
    QImage all = PortalScreenshot(kGrabTimeoutMs, &answer);
    if (all.isNull()) {
      grabFailure_ = answer.reason;
      return all;
    }
    // The portal's picture is the whole desktop, in pixels.
    const QRect desktop = s->virtualGeometry();
    const qreal scale = desktop.isEmpty() ? 1.0 : qreal(all.width()) / desktop.width();
    const QRect primary = s->geometry().translated(-desktop.topLeft());
    const QRect part =
        QRectF(QPointF(primary.topLeft()) * scale, QSizeF(primary.size()) * scale).toRect();
    QImage copy = all.copy(part.intersected(all.rect()));
    if (copy.size() != s->size())
      copy = copy.scaled(s->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return copy.convertToFormat(QImage::Format_RGB32);
  }

  QString GrabFailure() const override { return grabFailure_; }

  void ShowCursor(bool show) override {
    const int before = counter_;
    counter_ += show ? 1 : -1;
    if (before >= 0 && counter_ < 0) QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    if (before < 0 && counter_ >= 0) QGuiApplication::restoreOverrideCursor();
  }

  QPoint CursorPos() override { return QCursor::pos(); }
  bool PointerOnlyFromEvents() override { return OnWayland(); }

  void SetScreenSaverRunning(bool running) override {
    if (running && !inhibit_.valid()) {
      // The session bus answers in its own time: the show does not wait for it.
      inhibit_ = std::async(std::launch::async, []() -> uint {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return 0;
        QDBusMessage m = ScreenSaverCall("Inhibit");
        m << QString("saver") << QString("Slideshow running");
        const QDBusMessage reply = bus.call(m, QDBus::Block, 500);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
          return reply.arguments().first().toUInt();
        return 0;
      });
    } else if (!running && inhibit_.valid()) {
      if (const uint cookie = inhibit_.get()) {
        QDBusMessage m = ScreenSaverCall("UnInhibit");
        m << cookie;
        QDBusConnection::sessionBus().call(m, QDBus::Block, 500);
      }
    }
  }

  void BlockPrintScreen(QWidget*, bool block) override {
    Display* d = X11Display();
    if (!d || block == grabbedFor_) return;
    const Window root = DefaultRootWindow(d);
    const KeyCode print = XKeysymToKeycode(d, XK_Print);
    if (!print) return;
    // PrintScreen alone and with Ctrl+Alt, whatever the lock keys.
    for (unsigned base : {0u, unsigned(ControlMask | Mod1Mask)})
      for (unsigned locks :
           {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        WithXErrorsCaught(d, [&] {
          if (block)
            XGrabKey(d, print, base | locks, root, False, GrabModeAsync, GrabModeAsync);
          else
            XUngrabKey(d, print, base | locks, root);
        });
    grabbedFor_ = block;
  }

  bool ParentInto(QWidget* window, unsigned long long windowId) override {
    Display* d = X11Display();
    if (!d) return false;
    XWindowAttributes attrs{};
    if (!WithXErrorsCaught(d, [&] { XGetWindowAttributes(d, Window(windowId), &attrs); }))
      return false;
    QWindow* foreign = QWindow::fromWinId(WId(windowId));
    if (!foreign) return false;
    // The stand-in for the host's window lives as long as the application:
    // freed with it, after our window, its child, is gone.
    static_cast<QObject*>(foreign)->setParent(QCoreApplication::instance());
    window->setWindowFlags(Qt::FramelessWindowHint);
    window->winId();
    window->windowHandle()->setParent(foreign);
    window->setGeometry(0, 0, attrs.width, attrs.height);
    // Input stays the host's: X gives keys to the window under the pointer
    // inside the focused one, and with no input region that is never ours.
    WithXErrorsCaught(d, [&] {
      XShapeCombineRectangles(d, Window(window->winId()), ShapeInput, 0, 0, nullptr, 0, ShapeSet,
                              Unsorted);
    });
    return true;
  }

  void WatchMonitors(QObject* context, std::function<void()> changed) override {
    // Qt reports one change as several signals: they are gathered for a moment.
    auto* settle = new QTimer(context);
    settle->setSingleShot(true);
    settle->setInterval(100);
    QObject::connect(settle, &QTimer::timeout, context, changed);
    auto watch = [settle](QScreen* s) {
      QObject::connect(s, &QScreen::geometryChanged, settle, [settle] { settle->start(); });
    };
    for (QScreen* s : QGuiApplication::screens()) watch(s);
    QObject::connect(qApp, &QGuiApplication::screenAdded, settle, [settle, watch](QScreen* s) {
      watch(s);
      settle->start();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, settle, [settle] { settle->start(); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, settle,
                     [settle] { settle->start(); });
  }

  std::optional<QSize> ForeignWindowSize(unsigned long long windowId) override {
    Display* d = X11Display();
    if (!d) return std::nullopt;
    XWindowAttributes attrs{};
    if (!WithXErrorsCaught(d, [&] { XGetWindowAttributes(d, Window(windowId), &attrs); }))
      return std::nullopt;
    return QSize(attrs.width, attrs.height);
  }

  bool OpenAddress(const QString& address) override {
    if (!IsOpenableAddress(address)) return false;
    return QDesktopServices::openUrl(QUrl(address));
  }

  DesktopOutcome SetWallpaper(const QString& path, int mode, int originX, int originY) override {
    std::function<DesktopOutcome()> root;
    // Only an X11 session has a root window to paint: under Wayland $DISPLAY
    // may name the compatibility server, whose root nobody sees.
    if (QGuiApplication::platformName() == "xcb")
      root = [&] {
        return SetRootBackground(path, mode, originX, originY)
                   ? DesktopOutcome::Done()
                   : DesktopOutcome::Failed("the X11 root window could not be painted");
      };
    return SetDesktopWallpaper(path, mode, qEnvironmentVariable("XDG_CURRENT_DESKTOP"), root);
  }

  // No password services here: a change does nothing and a check succeeds.
  void ChangePassword(unsigned long long) override {}
  bool VerifyPassword() override { return true; }

 private:
  static constexpr int kGrabTimeoutMs = 1000;
  int counter_ = 0;
  QString grabFailure_;
  std::future<uint> inhibit_;  // the cookie of the inhibit, once asked
  bool grabbedFor_ = false;
};

// Without a desktop that keeps a wallpaper setting, the picture becomes the
// root window's background, on a connection of its own whose pixmap stays
// when the connection closes.
bool SetRootBackground(const QString& path, int mode, int originX, int originY) {
  const QImage picture(path);
  if (picture.isNull()) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
  const int depth = DefaultDepth(d, screen);
  if (depth != 24 && depth != 32) {
    XCloseDisplay(d);
    return false;
  }
  QImage canvas(w, h, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (mode == 0) {
      for (int y = 0; y < h; y += picture.height())
        for (int x = 0; x < w; x += picture.width()) p.drawImage(x, y, picture);
    } else if (mode == 2) {
      p.drawImage(QRect(0, 0, w, h), picture);
    } else if (mode == 3) {
      p.drawImage(originX, originY, picture);
    } else {
      p.drawImage((w - picture.width()) / 2, (h - picture.height()) / 2, picture);
    }
  }
  XSetCloseDownMode(d, RetainPermanent);
  const Pixmap pixmap = XCreatePixmap(d, root, unsigned(w), unsigned(h), unsigned(depth));
  XImage* image = XCreateImage(d, DefaultVisual(d, screen), unsigned(depth), ZPixmap, 0,
                               reinterpret_cast<char*>(canvas.bits()), unsigned(w), unsigned(h), 32,
                               int(canvas.bytesPerLine()));
  const GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
  XFreeGC(d, gc);
  image->data = nullptr;  // the pixels are the canvas's
  XDestroyImage(image);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    const Atom atom = XInternAtom(d, name, False);
    XChangeProperty(d, root, atom, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pixmap), 1);
  }
  XSetWindowBackgroundPixmap(d, root, pixmap);
  XClearWindow(d, root);
  XCloseDisplay(d);
  return true;
}

class SystemMessageBoxes : public MessageBoxes {
 public:
  void Show(QWidget* owner, const QString& caption, const QString& text, Icon icon) override {
    QMessageBox box(icon == Icon::Error     ? QMessageBox::Critical
                    : icon == Icon::Warning ? QMessageBox::Warning
                                            : QMessageBox::Information,
                    caption, text, QMessageBox::Ok, owner);
    box.exec();
  }
};

}  // namespace

bool IsOpenableAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

Platform MakeSystemPlatform() {
  Platform p;
  p.desktop = std::make_shared<SystemDesktop>();
  p.messages = std::make_shared<SystemMessageBoxes>();
  p.settings = MakeIniSettingsStore();
  p.media = MakeSystemMediaPlayers(false);
  p.motion = MakeSystemDesktopMotion();
  // Without the Flash host a Flash section ends the program with its message.
  // Under Wayland its window could not be embedded: the movie would play
  // unseen while the show waited for its end.
  const QString flashHost = OnWayland() ? QString() : FindFlashHostProgram();
  if (!flashHost.isEmpty()) p.flash = MakeProcessFlashHostFactory(flashHost);
  return p;
}

}  // namespace saver
