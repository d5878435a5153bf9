// The classic form timer: Enabled, Interval (ms) and OnTimer. An interval
// of 0 never fires; setting either property restarts the count. A manual
// timer never fires by itself: tests fire it.
#pragma once

#include <QTimer>

#include <functional>

namespace saver {

class TTimer {
 public:
  explicit TTimer(bool manual = false, int interval = 1000);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  std::function<void()> OnTimer;

  // Runs the handler as an elapsed interval would (only while it could fire).
  bool Fire();
  bool manual() const { return manual_; }

 private:
  void Restart();

  QTimer timer_;
  bool manual_;
  bool enabled_ = false;
  int interval_;
};

}  // namespace saver
