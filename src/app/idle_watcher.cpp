/*
 * Turns the desktop's idle reports into runs of the show in a child process. An idle report, or a
 * change of inhibitors while the user is away, leads to a start attempt. Activity only clears the
 * idle flag and leaves a running show alone. RunIdleWatcher ties this to the event loop, where a
 * termination signal or the loss of the idle source ends the show and then the loop.
 */
#include "app/idle_watcher.h"

#include <QCoreApplication>

#include <cstdio>

#include "platform/end_signals.h"
#include "platform/scratch_folder.h"

namespace saver {

IdleWatcher::IdleWatcher(IdleSource& source, ShowProcess& show, QString program, int seconds)
    : source_(source), show_(show), program_(std::move(program)), seconds_(seconds) {}

void IdleWatcher::Start() {
  // An idle report that came while inhibited started nothing, so a change of inhibitors has to try
  // again.
  source_.OnInhibitorsChanged = [this] { StartShowIfDue(); };
  source_.Watch(
      seconds_, [this] { Idle(); }, [this] { Active(); });
}

void IdleWatcher::Idle() {
  idle_ = true;
  StartShowIfDue();
}

void IdleWatcher::Active() { idle_ = false; }

void IdleWatcher::StartShowIfDue() {
  // Both triggers may call this at any time: a show already running is never doubled, and after
  // End nothing starts.
  if (!idle_ || ending_ || show_.Running() || source_.Inhibited()) return;
  const QString variable = QString(kIdleWatcherVariable) + "=1";
  if (!show_.Start(program_, {"/s"}, {variable}, [this] { ShowEnded(); }))
    std::fprintf(stderr, "saver: the show could not be started\n");
}

void IdleWatcher::ShowEnded() {
  // Whatever a show that crashed left unpacked goes now.
  RemoveStaleScratchFolders();
  // The show ended on input, which the desktop saw too: the next idle
  // report starts it again. A show that ended by itself waits for that too.
}

void IdleWatcher::End() {
  // Set first, so that a report arriving while the show is being ended cannot start another.
  ending_ = true;
  show_.End(5000);
  RemoveStaleScratchFolders();
}

int RunIdleWatcher(int& argc, char** argv, std::optional<int32_t> seconds) {
  QCoreApplication app(argc, argv);
  if (!seconds) {
    std::fprintf(stderr, "saver: --on-idle needs a number of seconds, 1 or more\n");
    return 2;
  }
  IdleSourceChoice choice = OpenIdleSource();
  if (!choice.source) {
    std::fprintf(stderr, "saver: this session offers no idle time to wait on (looked for %s)\n",
                 qPrintable(choice.lookedFor));
    return 1;
  }
  std::fprintf(stderr, "saver: waiting for %d s of idle time (%s)\n", *seconds,
               qPrintable(choice.source->Name()));
  const std::unique_ptr<ShowProcess> show = MakeShowProcess();
  IdleWatcher watcher(*choice.source, *show, QCoreApplication::applicationFilePath(), *seconds);
  int code = 0;
  WatchEndSignals([&](int) {
    watcher.End();
    QCoreApplication::exit(0);
  });
  choice.source->OnLost = [&] {
    std::fprintf(stderr, "saver: the session's idle source (%s) is gone\n",
                 qPrintable(choice.source->Name()));
    watcher.End();
    code = 1;
    QCoreApplication::exit(1);
  };
  watcher.Start();
  const int loop = app.exec();
  watcher.End();
  // A lost source gives 1 whatever the loop returned.
  return code ? code : loop;
}

}  // namespace saver
