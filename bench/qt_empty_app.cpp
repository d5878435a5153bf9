// The start-up baseline: an empty Qt application that shows one full-screen
// window and says so on stderr when it is first painted.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cstdio>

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
  Window w;
  w.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  w.setGeometry(QGuiApplication::primaryScreen()->geometry());
  w.show();
  return app.exec();
}
