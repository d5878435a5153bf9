// Runs the event loop until the condition holds; false when it still does
// not after guardMs.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace saver {

inline bool WaitFor(const std::function<bool()>& condition, int guardMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!condition() && t.elapsed() < guardMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return condition();
}

}  // namespace saver
