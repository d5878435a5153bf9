// A self-pipe: the handler does nothing but write the signal number, and a
// socket notifier in the event loop reads it.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/end_signals.h"

namespace saver {
namespace {

int signalPipe[2] = {-1, -1};

void OnEndSignal(int signal) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(signal);
  // A full pipe already holds a signal to act on.
  [[maybe_unused]] const ssize_t n = write(signalPipe[1], &b, 1);
  errno = saved;
}

}  // namespace

void WatchEndSignals(std::function<void(int)> onSignal) {
  if (signalPipe[0] >= 0) return;
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal] {
    unsigned char b = 0;
    int last = 0;
    while (read(signalPipe[0], &b, 1) == 1) last = b;
    if (last) onSignal(last);
  });
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
}

}  // namespace saver
