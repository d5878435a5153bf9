// The player: plays the package appended to its own file.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <malloc.h>
#include <unistd.h>

#include "app/flash_install.h"
#include "app/idle_watcher.h"
#include "app/run_mode.h"
#include "app/show_reading.h"
#include "app/ss_window.h"
#include "platform/end_signals.h"
#include "platform/scratch_folder.h"
#include "platform/session.h"

namespace {

// Steers Qt to the platform the run needs, before the application object
// picks one: a foreign window needs X11. An exit code when the run cannot be.
std::optional<int> ChooseDisplayPlatform(const saver::RunModeChoice& choice,
                                         const std::string& program) {
  if (saver::DrawsIntoForeignWindow(choice.mode) && !saver::UseX11ForForeignWindow()) {
    std::fprintf(stderr, "saver: %s needs an X11 display, and this Wayland session has none\n",
                 choice.mode == saver::RunMode::Preview ? "the preview (/p)"
                                                        : "a screensaver daemon's window");
    return 2;
  }
  // The Flash host's window is embedded into the show's, which only X11
  // allows: a show with Flash runs through XWayland where the session has it.
  if (saver::ShowsOnOwnWindows(choice.mode) && saver::WaylandSession() &&
      saver::ShowHasFlash(program))
    saver::UseX11ForForeignWindow();
  saver::PrepareWaylandWindows();
  return std::nullopt;
}

// Runs the main window until it closes or a signal ends the program.
int RunMainWindow(QApplication& app) {
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  // A daemon ends its hack with SIGTERM, a terminal with SIGINT or SIGHUP.
  saver::TSSWindow* current = nullptr;
  bool endRequested = false;
  saver::WatchEndSignals([&](int) {
    endRequested = true;
    if (current) current->EndBySignal();
    // Also ends any modal loop (a message, the exit banner).
    QCoreApplication::exit(0);
  });
  auto window = saver::CreateMainWindow(
      saver::MakeSystemPlatform(), QCoreApplication::applicationFilePath(), args, [] {
        // Whatever other windows there are (an exit banner's, a second monitor's).
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
      });
  if (!window || endRequested) return 0;
  current = window.get();
  window->show();
  if (!window->InHackMode()) {
    // Without a window manager nothing else gives the show the keyboard.
    window->activateWindow();
    window->raise();
  }
  const int code = app.exec();
  current = nullptr;
  if (endRequested) {
    // Closed as any show closes: transition stopped, media stopped,
    // scratch files gone. What is left is freeing memory and handles,
    // which the system does at once; a daemon waits on us meanwhile.
    saver::RemoveScratchFolder();
    std::fflush(nullptr);
    _exit(code);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // The presentation bar has a window of its own; the pictures beside it
  // stay drawn in the show's window, below a Flash host's window.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

  // Photos are decoded, scaled and dropped every few seconds, on more than
  // one thread. Once such a block is freed glibc raises its mmap threshold
  // above it, and later ones come from the threads' heaps, which keep what
  // is freed: the resident size swung by 100 MiB and crept up over a long
  // show. With a fixed threshold every block of 4 MiB or more is mapped on
  // its own and goes back to the system when freed.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);

  const std::vector<std::string> rawArgs(argv + 1, argv + argc);
  const std::string program = saver::RunningProgramPath();
  if (const auto text = saver::HelpOrVersionText(rawArgs, program)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  const saver::RunModeChoice choice = saver::ChooseRunMode(rawArgs, program,
                                                           std::getenv("XSCREENSAVER_WINDOW"));
  // The idle watcher needs no display platform at all.
  if (choice.mode == saver::RunMode::IdleWatch)
    return saver::RunIdleWatcher(argc, argv, choice.idleSeconds);
  if (const auto refused = ChooseDisplayPlatform(choice, program)) return *refused;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Screen Saver");
  saver::RemoveStaleScratchFolders();
  const int code = RunMainWindow(app);
  saver::RemoveScratchFolder();
  return code;
}
