// The player: plays the package appended to its own file.
#include <QApplication>

#include <cstdio>
#include <unistd.h>

#include "app/flash_install.h"
#include "app/ss_window.h"
#include "package/extract.h"
#include "platform/end_signals.h"

int main(int argc, char** argv) {
  // The presentation bar has a window of its own; the pictures beside it
  // stay drawn in the show's window, below a Flash host's window.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Screen Saver");
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  saver::RemoveStaleScratchFolders();
  // A daemon ends its hack with SIGTERM, a terminal with SIGINT or SIGHUP.
  saver::TSSWindow* current = nullptr;
  bool endRequested = false;
  saver::WatchEndSignals([&](int) {
    endRequested = true;
    if (current) current->EndBySignal();
    // Also ends any modal loop (a message, the exit banner).
    QCoreApplication::exit(0);
  });
  int code = 0;
  {
    auto window = saver::CreateMainWindow(
        saver::MakeSystemPlatform(), QCoreApplication::applicationFilePath(), args, [] {
          // Whatever other windows there are (an exit banner's, a second monitor's).
          QMetaObject::invokeMethod(
              qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
    if (window && !endRequested) {
      current = window.get();
      window->show();
      if (!window->InHackMode()) {
        // Without a window manager nothing else gives the show the keyboard.
        window->activateWindow();
        window->raise();
      }
      code = app.exec();
      current = nullptr;
      if (endRequested) {
        // Closed as any show closes: transition stopped, media stopped,
        // scratch files gone. What is left is freeing memory and handles,
        // which the system does at once; a daemon waits on us meanwhile.
        saver::RemoveScratchFolder();
        std::fflush(nullptr);
        _exit(code);
      }
    }
  }
  saver::RemoveScratchFolder();
  return code;
}
