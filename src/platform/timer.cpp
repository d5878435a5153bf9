// Timers on the Qt event loop, or driven by hand in tests (manual timers).
#include "platform/timer.h"

namespace saver {

TTimer::TTimer(bool manual, int interval) : manual_(manual), interval_(interval) {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (OnTimer) OnTimer();
  });
}

void TTimer::SetEnabled(bool on) {
  enabled_ = on;
  Restart();
}

void TTimer::SetInterval(int ms) {
  interval_ = ms;
  Restart();
}

void TTimer::Restart() {
  timer_.stop();
  if (enabled_ && interval_ > 0 && !manual_) timer_.start(interval_);
}

bool TTimer::Fire() {
  if (!enabled_ || interval_ <= 0 || !OnTimer) return false;
  OnTimer();
  return true;
}

}  // namespace saver
