// The player: plays the package appended to its own file.
#include <QApplication>

#include "app/flash_install.h"
#include "app/ss_window.h"
#include "package/extract.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Screen Saver");
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  int code = 0;
  {
    auto window = saver::CreateMainWindow(
        saver::MakeSystemPlatform(), QCoreApplication::applicationFilePath(), args, [] {
          // Whatever other windows there are (an exit banner's, a second monitor's).
          QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
    if (window) {
      window->show();
      // Without a window manager nothing else gives the show the keyboard.
      window->activateWindow();
      window->raise();
      code = app.exec();
    }
  }
  saver::RemoveScratchFolder();
  return code;
}
