// The X server's idle time (MIT-SCREEN-SAVER), for X11 sessions where no
// screensaver daemon runs. The server cannot be asked to call back, so the
// watch sleeps until the moment the threshold could be reached, and no
// shorter. A program that keeps the session awake resets the server's
// screensaver timer, which resets this idle time too.
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "platform/idle_source.h"

namespace saver {
namespace {

class X11IdleSource : public IdleSource {
 public:
  ~X11IdleSource() override {
    if (info_) XFree(info_);
    if (display_) XCloseDisplay(display_);
  }

  bool Open() {
    display_ = XOpenDisplay(nullptr);
    int event = 0, error = 0;
    if (!display_ || !XScreenSaverQueryExtension(display_, &event, &error)) return false;
    info_ = XScreenSaverAllocInfo();
    return info_ != nullptr;
  }

  QString Name() const override { return "MIT-SCREEN-SAVER"; }

  void Watch(int seconds, std::function<void()> idle, std::function<void()> active) override {
    idle_ = std::move(idle);
    active_ = std::move(active);
    thresholdMs_ = qint64(seconds) * 1000;
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Check(); });
    Check();
  }

 private:
  void Check() {
    if (!XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_)) {
      if (OnLost) OnLost();
      return;
    }
    const qint64 idleMs = qint64(info_->idle);
    if (!reported_) {
      if (idleMs >= thresholdMs_) {
        reported_ = true;
        lastIdleMs_ = idleMs;
        timer_.start(1000);
        idle_();
        return;
      }
      timer_.start(int(thresholdMs_ - idleMs) + 20);
      return;
    }
    // Reported idle: input shows as the idle time starting again.
    if (idleMs < lastIdleMs_) {
      reported_ = false;
      timer_.start(int(std::max<qint64>(thresholdMs_ - idleMs, 0)) + 20);
      active_();
      return;
    }
    lastIdleMs_ = idleMs;
    timer_.start(1000);
  }

  Display* display_ = nullptr;
  XScreenSaverInfo* info_ = nullptr;
  QTimer timer_;
  qint64 thresholdMs_ = 0, lastIdleMs_ = 0;
  bool reported_ = false;
  std::function<void()> idle_, active_;
};

}  // namespace

std::unique_ptr<IdleSource> OpenX11IdleSource() {
  auto source = std::make_unique<X11IdleSource>();
  if (!source->Open()) return nullptr;
  return source;
}

}  // namespace saver
