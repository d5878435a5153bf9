// The baseline for start-up and for ending: an empty Qt application that
// shows one full-screen window and says so on stderr when it is first
// painted. With --quit-on-signal, SIGTERM ends its event loop through a
// self-pipe, as the player's does; otherwise the signal's default action
// kills it.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2];

void OnSignal(int) { [[maybe_unused]] ssize_t n = write(signalPipe[1], "x", 1); }

}  // namespace

class Window : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::black);
    if (!painted_) {
      painted_ = true;
      std::fprintf(stderr, "First picture on screen\n");
      std::fflush(stderr);
    }
  }

 private:
  bool painted_ = false;
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--quit-on-signal") == 0 &&
      pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    auto* n = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(n, &QSocketNotifier::activated, &app, [] { QCoreApplication::exit(0); });
    std::signal(SIGTERM, OnSignal);
  }
  Window w;
  w.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  w.setGeometry(QGuiApplication::primaryScreen()->geometry());
  w.show();
  return app.exec();
}
