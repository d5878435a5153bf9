// SIGTERM, SIGINT and SIGHUP, which the desktop's screensaver daemons and
// session managers send to end a program, delivered to the event loop.
#pragma once

#include <functional>

namespace saver {

// From now on each of the three signals calls `onSignal` in the UI thread
// (the handler itself only writes a byte into a pipe). Call once.
void WatchEndSignals(std::function<void(int signal)> onSignal);

}  // namespace saver
