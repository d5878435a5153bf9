#include "platform/flash_host_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <X11/Xlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <map>

Q_LOGGING_CATEGORY(lcFlashTrace, "saver.trace", QtWarningMsg)

namespace saver {
namespace {

Display* XDisplay() {
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The window `child` made a child of `parent` unless it is one already, and
// put below its native siblings (the presentation bar), still above what the
// parent draws itself; a window that is gone is left alone.
void ReparentInto(unsigned long child, unsigned long parent) {
  Display* d = XDisplay();
  if (!d || !child || !parent) return;
  XSync(d, False);
  auto old = XSetErrorHandler(IgnoreXError);
  Window root = 0, current = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, Window(child), &root, &current, &children, &n)) {
    if (children) XFree(children);
    if (current != Window(parent)) XReparentWindow(d, Window(child), Window(parent), 0, 0);
    XLowerWindow(d, Window(child));
  }
  XSync(d, False);
  XSetErrorHandler(old);
}

// The one process and what it told about each movie. Only the first start
// waits, and only up to its bound: a restart after a crash runs while the
// show goes on, and a start that never answered is not tried again.
class HostProcess {
 public:
  HostProcess(QString program, int timeoutMs)
      : program_(std::move(program)), timeoutMs_(timeoutMs) {
    giveUp_.setSingleShot(true);
    QObject::connect(&giveUp_, &QTimer::timeout, [this] {
      if (!ready_) GiveUp();
    });
  }
  ~HostProcess() { End(); }

  // Running and answering. The first start waits for the answer (at most
  // the bound); a later one, after a crash, is already under way and is not
  // waited for.
  bool EnsureRunning() {
    if (Alive() && ready_) return true;
    if (failed_) return false;
    if (!proc_) Start();
    if (everReady_ || !proc_) return false;
    while (!ready_ && proc_ && proc_->state() != QProcess::NotRunning) {
      const qint64 left = timeoutMs_ - started_.elapsed();
      if (left <= 0) break;
      if (proc_->state() == QProcess::Starting)
        proc_->waitForStarted(int(std::min<qint64>(left, 200)));
      else
        proc_->waitForReadyRead(int(std::min<qint64>(left, 200)));
      Drain();
    }
    if (!ready_) GiveUp();
    return ready_;
  }

  bool Alive() const { return proc_ && proc_->state() == QProcess::Running; }

  void Send(const QByteArray& line) {
    if (!Alive()) return;
    proc_->write(line + '\n');
  }

  int NewMovie() { return ++lastGen_; }

  // False once movie `gen` has stopped by itself or failed, or the process
  // is gone.
  bool Playing(int gen) {
    Drain();
    if (!Alive()) return false;
    const auto it = stopped_.find(gen);
    return it == stopped_.end() || !it->second;
  }

  unsigned long WindowId() const { return windowId_; }

  // The current player's input handler.
  std::function<void(FlashInput)> onInput;

  void Drain() {
    if (!proc_) return;
    while (proc_->canReadLine()) {
      const QByteArray line = proc_->readLine().trimmed();
      const QList<QByteArray> w = line.split(' ');
      if (w[0] == "ready" && w.size() == 2) {
        ready_ = everReady_ = true;
        giveUp_.stop();
        windowId_ = w[1].toULong();
      } else if (w[0] == "state" && w.size() == 3) {
        const int gen = w[1].toInt();
        if (gen == lastGen_) {
          stopped_[gen] = w[2] == "stopped";
          if (stopped_[gen]) qCDebug(lcFlashTrace) << "Flash movie stopped";
        }
      } else if (w[0] == "fatal") {
        // The host's reason for not starting, for the one who reads the log.
        std::fprintf(stderr, "saver: the Flash host did not start: %s\n", line.mid(6).constData());
      } else if (w[0] == "first" && w.size() == 2) {
        restarts_ = 0;
        qCDebug(lcFlashTrace) << "First Flash frame on screen";
      } else if (w[0] == "error" && w.size() >= 2) {
        if (w[1].toInt() == lastGen_) stopped_[lastGen_] = true;
      } else if (w[0] == "pointer" && w.size() == 2 && onInput) {
        static const std::map<QByteArray, FlashInput> kinds{{"move", FlashInput::PointerMove},
                                                            {"left", FlashInput::LeftButton},
                                                            {"right", FlashInput::RightButton},
                                                            {"middle", FlashInput::MiddleButton}};
        const auto kind = kinds.find(w[1]);
        if (kind != kinds.end()) onInput(kind->second);
      }
    }
    // Only the current movie's state is worth keeping.
    for (auto it = stopped_.begin(); it != stopped_.end();)
      it = it->first == lastGen_ ? std::next(it) : stopped_.erase(it);
  }

 private:
  void Start() {
    proc_ = std::make_unique<QProcess>();
    proc_->setProgram(program_);
    proc_->setProcessChannelMode(QProcess::SeparateChannels);
    if (!qEnvironmentVariableIsSet("SAVER_FLASH_DEBUG"))
      proc_->setStandardErrorFile(QProcess::nullDevice());
    // The host ends with the player even when the player is killed. One
    // started again while the show runs yields the cores to the show: its
    // cold start took 1.5-3.5 s of both cores here and made the running
    // transition's frames late.
    const bool restart = everReady_;
    proc_->setChildProcessModifier([restart] {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (restart) setpriority(PRIO_PROCESS, 0, 10);
    });
    QObject::connect(proc_.get(), &QProcess::readyReadStandardOutput, [this] { Drain(); });
    QObject::connect(proc_.get(), &QProcess::finished, [this] { Ended(); });
    QObject::connect(proc_.get(), &QProcess::errorOccurred, [this](QProcess::ProcessError e) {
      if (e == QProcess::FailedToStart) Ended();
    });
    started_.start();
    giveUp_.start(timeoutMs_);
    proc_->start(QIODevice::ReadWrite);
  }

  // The process went away by itself. One that had answered is started again
  // at once, so that it is ready by the next movie; one that never answered
  // is not.
  void Ended() {
    if (!proc_) return;
    Drain();
    const bool wasReady = ready_;
    // The movie it played has ended with it.
    stopped_[lastGen_] = true;
    proc_->disconnect();
    proc_.release()->deleteLater();  // its signal is still being delivered
    ready_ = false;
    windowId_ = 0;
    giveUp_.stop();
    // A host that dies again and again before it shows a frame is left dead.
    if (wasReady && !failed_ && restarts_ < kMaxRestarts) {
      ++restarts_;
      qCDebug(lcFlashTrace) << "Flash host restarting";
      Start();
      qCDebug(lcFlashTrace) << "Flash host restart under way";
    } else {
      failed_ = true;
    }
  }

  // A host that does not answer in time is ended and not asked again.
  void GiveUp() {
    failed_ = true;
    giveUp_.stop();
    if (!proc_) return;
    proc_->disconnect();
    proc_->kill();
    proc_->waitForFinished(1000);
    proc_.reset();
    ready_ = false;
    windowId_ = 0;
  }

  void End() {
    ready_ = false;
    windowId_ = 0;
    giveUp_.stop();
    if (!proc_) return;
    proc_->disconnect();
    if (proc_->state() != QProcess::NotRunning) {
      // Closing the pipe ends it; a host that hangs is ended for it.
      proc_->closeWriteChannel();
      if (!proc_->waitForFinished(2000)) {
        proc_->kill();
        proc_->waitForFinished(2000);
      }
    }
    proc_.reset();
  }

  QString program_;
  int timeoutMs_;
  std::unique_ptr<QProcess> proc_;
  QElapsedTimer started_;
  QTimer giveUp_;
  bool ready_ = false;
  bool everReady_ = false;
  bool failed_ = false;
  static constexpr int kMaxRestarts = 3;
  int restarts_ = 0;  // since a movie last showed a frame
  unsigned long windowId_ = 0;
  int lastGen_ = 0;
  std::map<int, bool> stopped_;
};

QByteArray Flag(bool on) { return on ? "1" : "0"; }

class ProcessFlashHost : public FlashHost {
 public:
  ProcessFlashHost(std::shared_ptr<HostProcess> p, QWidget* panel)
      : p_(std::move(p)), panel_(panel) {
    p_->onInput = [this](FlashInput in) {
      if (OnInput) OnInput(in);
    };
  }
  ~ProcessFlashHost() override {
    p_->onInput = nullptr;
    p_->Send("visible 0");
    p_->Send("unload");
  }

  void SetMovie(const std::string& path) override {
    movie_ = path;
    if (path == "none") {
      gen_ = 0;
      p_->Send("unload");
      return;
    }
    gen_ = p_->NewMovie();
    qCDebug(lcFlashTrace) << "Flash movie loading";
    p_->Send("load " + QByteArray::number(gen_) + " " +
             QByteArray::fromStdString(path).toPercentEncoding());
  }
  std::string Movie() const override { return movie_; }
  void Play() override { p_->Send("play"); }
  void Stop() override { p_->Send("stop"); }
  bool IsPlaying() const override { return gen_ != 0 && p_->Playing(gen_); }
  void SetMenu(bool enabled) override { p_->Send("menu " + Flag(enabled)); }
  void SetInput(bool enabled) override { p_->Send("input " + Flag(enabled)); }

  void SetGeometry(int x, int y, int width, int height) override {
    // The host's window lives in the panel's top-level window.
    QPoint at(x, y);
    if (panel_) at = panel_->mapTo(panel_->window(), at);
    p_->Send("geometry " + QByteArray::number(at.x()) + " " + QByteArray::number(at.y()) + " " +
             QByteArray::number(width) + " " + QByteArray::number(height));
  }

  void SetVisible(bool visible) override {
    if (visible && panel_) ReparentInto(p_->WindowId(), panel_->window()->winId());
    p_->Send("visible " + Flag(visible));
  }

 private:
  std::shared_ptr<HostProcess> p_;
  QWidget* panel_;
  std::string movie_;
  int gen_ = 0;
};

class ProcessFlashHostFactory : public FlashHostFactory {
 public:
  ProcessFlashHostFactory(QString program, int timeoutMs)
      : p_(std::make_shared<HostProcess>(std::move(program), timeoutMs)) {}
  std::unique_ptr<FlashHost> Create(void* parentWindow) override {
    if (!p_->EnsureRunning()) return nullptr;
    return std::make_unique<ProcessFlashHost>(p_, static_cast<QWidget*>(parentWindow));
  }

 private:
  std::shared_ptr<HostProcess> p_;
};

}  // namespace

QString FindFlashHostProgram() {
  const QString env = qEnvironmentVariable("SAVER_FLASH_HOST");
  if (!env.isEmpty()) return QFileInfo(env).isExecutable() ? env : QString();
  for (const QString& c : FlashHostPlaces())
    if (QFileInfo(c).isExecutable()) return c;
  return {};
}

QStringList FlashHostPlaces() {
  QStringList places;
#ifdef SAVER_FLASH_HOST_BUILT
  places << SAVER_FLASH_HOST_BUILT;
#endif
  places << QString(SAVER_INSTALL_BINDIR) + "/saver-flash";
  return places;
}

std::shared_ptr<FlashHostFactory> MakeProcessFlashHostFactory(const QString& program,
                                                              int startTimeoutMs) {
  return std::make_shared<ProcessFlashHostFactory>(program, startTimeoutMs);
}

}  // namespace saver
