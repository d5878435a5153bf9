/*
 * Builds the show's window and decides what it becomes. The constructor makes the child widgets
 * and connects timers, players and the TScreenSaver events to this window's methods; FormCreate
 * then does the actual start. ChooseRunMode sends a daemon's window to FormCreateHack, runs a
 * presentation directly, and otherwise leaves the choice to the command-line switch, whose events
 * come back here and set the flags FormCreate branches on. Configuration reads the settings alone,
 * a preview goes to LoadPreviewImage, and a full show reads the package before StartShow. A failed
 * step returns before the show starts.
 */
#include "app/ss_window.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

#include "app/flash_install.h"
#include "app/idle_watcher.h"
#include "app/show_reading.h"
#include "app/trace.h"
#include "base/text.h"
#include "platform/image_memory.h"
#include "platform/scratch_folder.h"
#include "platform/session.h"

// Messages below warning level stay off unless logging rules enable this category.
Q_LOGGING_CATEGORY(lcTrace, "saver.trace", QtWarningMsg)

namespace saver {

// Members are built in the order the class declares them, and the timers, flash and loader stand
// before platform_. So they can read manualTimers before the parameter is moved from, and
// programFileName_ can be made from programFile_. Reordering the declarations would break this.
TSSWindow::TSSWindow(Platform platform, QString programFile, QStringList arguments)
    : HostWatchTimer(platform.manualTimers, 200),
      Timer(platform.manualTimers, 5000),
      flash(platform.manualTimers),
      loader(platform.manualTimers),
      platform_(std::move(platform)),
      programFile_(std::move(programFile)),
      programFileName_(programFile_.toStdString()),
      arguments_(std::move(arguments)) {
  state_.rng.seed(std::random_device{}());
  setWindowTitle(QApplication::applicationName());
  setMouseTracking(true);
  // Named as the tests find them, through the widget tree.
  Image32 = new TImage32(this);
  Image32->setObjectName("Image32");
  Image32->OnFirstPicture = [this] {
    Trace("First picture on screen");
    ReturnFreedMemory();  // the first decode's buffers
    state_.prepareAhead.Release();
  };
  state_.prepareAhead.Hold();  // the first picture has both cores to itself
  PrImage = new QLabel(this);
  PrImage->setObjectName("PrImage");
  PrImage->setScaledContents(true);
  PrImage->hide();
  PanelDisplay = new QWidget(this);
  PanelDisplay->setObjectName("PanelDisplay");
  PanelDisplay->hide();
  WireMovies();
  MakePresPanel();
  WireMonitorWindows();
  Timer.OnTimer = [this] { TimerTimer(); };
  HostWatchTimer.OnTimer = [this] { HostWatchTimerTimer(); };
  if (platform_.media) {
    // Made in a statement of its own because C++ does not fix the order in which function
    // arguments are evaluated; two Create() calls inside one call could run in either order.
    auto music = platform_.media->Create();  // created in this order: SndPlay first
    Sound.UsePlayers(std::move(music), platform_.media->Create());
    video.UsePlayer(platform_.media->Create());
  }
  Sound.SetSource(this);
  WireTransitions();
  ScreenSaver = std::make_unique<TScreenSaver>(this, platform_.desktop, platform_.messages,
                                               arguments_);
  ScreenSaver->AutoEnable = false;
  ScreenSaver->ConfigurationBoxStyle = TScreenSaver::TConfigBoxStyle::cbsPanel;
  // Built only when the configuration opens: a show never needs its fonts.
  ScreenSaver->OnBeforeConfigBoxActive = [this] {
    ScreenSaver->ConfigurationBoxPanel = ConfigBox();
  };
  ScreenSaver->OnPreviewActive = [this] { ScreenSaverPreviewActive(); };
  ScreenSaver->OnMainSaverActive = [this] { ScreenSaverMainSaverActive(); };
  ScreenSaver->OnConfigBoxActive = [this] { ScreenSaverConfigBoxActive(); };
  ScreenSaver->OnTerminate = [this] { Terminate(); };
  // Started by the idle watcher: the desktop's own blanking and locking
  // keep their schedule.
  if (qEnvironmentVariableIsSet(kIdleWatcherVariable)) ScreenSaver->SystemKeysDisabled = false;
}

int64_t TSSWindow::NowMs() const {
  if (platform_.clock) return platform_.clock();
  return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count());
}

int TSSWindow::PacedInterval(int ms) {
  // An interval of 0 never fires and stays so.
  if (ms <= 0) return ms;
  // The longer wait wins: with 300 ms left on the pacer, an interval of 5000 stays 5000 and one of
  // 100 becomes 300.
  return int(std::max<int64_t>(ms, state_.pacer.WaitBefore(NowMs())));
}

int32_t TSSWindow::RandomBelowN(int32_t n) {
  // The distribution includes both ends, so n = 5 gives 0 to 4. An n of 0 or less is caught first,
  // since its upper bound would lie below the lower one.
  return n <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, n - 1)(state_.rng);
}

QString TSSWindow::Caption() const { return QApplication::applicationName(); }

// Control comes back to the caller, so start-up code has to return after this call or test
// Terminated() before going on.
void TSSWindow::Terminate() { life_.Terminate(); }

void TSSWindow::SetCursorVisible(bool visible) {
  // Over a daemon's window the cursor is the daemon's.
  if (visible == flags.CursorShown || flags.InHack()) return;
  platform_.desktop->ShowCursor(visible);
  flags.CursorShown = visible;
}

void TSSWindow::ScreenSaverPreviewActive() {
  // A preview ends up with PreviewMode and FullScreenMode both set, so code that treats the two
  // differently has to ask about the preview first.
  flags.PreviewMode = true;
  ScreenSaverMainSaverActive();
}

void TSSWindow::ScreenSaverMainSaverActive() { flags.FullScreenMode = true; }

void TSSWindow::ScreenSaverConfigBoxActive() {
  if (!ReadData(true)) return;
  ConfigBox()->Open(package, state_.effects, state_.useCustomPlaylist, programFile_.toStdString(),
                    state_.motion);
  setFixedSize(CfgBox->size());
}

TConfigPanel* TSSWindow::ConfigBox() {
  if (!CfgBox) {
    CfgBox = new TConfigPanel(this, platform_);
    CfgBox->RunModal = [this](QDialog& d) { RunModal(d); };
    CfgBox->OnFirstPaint = [] { Trace("Configuration panel on screen"); };
    CfgBox->hide();
    // The rename can be asked for before the panel exists; controlsRenamed_ keeps that request
    // until the panel is made here.
    if (controlsRenamed_) CfgBox->RenameFormControls();
  }
  return CfgBox;
}

void TSSWindow::RenameFormControls() {
  controlsRenamed_ = true;
  if (CfgBox) CfgBox->RenameFormControls();
}

void TSSWindow::FormCreate() {
  std::vector<std::string> args;
  for (const QString& a : arguments_) args.push_back(a.toStdString());
  // An unset variable and an empty one both give an empty array, and both reach ChooseRunMode as
  // nullptr.
  const QByteArray daemonWindow = qgetenv("XSCREENSAVER_WINDOW");
  const RunModeChoice choice = ChooseRunMode(
      args, programFile_.toStdString(),
      daemonWindow.isEmpty() ? nullptr : daemonWindow.constData());
  if (choice.mode == RunMode::Hack) {
    FormCreateHack(choice);
    return;
  }
  if (choice.mode == RunMode::Presentation) {
    ScreenSaver->RunMainSaver();
    flags.ExeMode = true;
    SetCursorVisible(false);
  } else {
    ScreenSaver->Execute();
    flags.ExeMode = false;
  }
  // Execute may have run a mode that ends the program, such as the password change; its
  // OnTerminate event arrives in Terminate().
  if (life_.Terminated()) return;

  const auto monitors = platform_.desktop->Monitors();
  const QRect screen = monitors.empty() ? QRect(0, 0, 640, 480) : monitors.front();
  Image32->SetBitmapSize(screen.size(), Qt::black);
  if (flags.Presenting()) PresPanel->Place(screen.size());
  // The presentation's control bar covers the picture; nothing else does.
  Image32->SetPaintsOnWindow(!flags.Presenting());

  if (!flags.Configuring()) {
    loader.SkipTransitionOnce = true;
    if (flags.Previewing()) {
      // For "/p 1234" the handle is 1234, and the timer then polls that window. Without a usable
      // handle the preview still loads its image but watches no host.
      if (const auto id = HandleArgument(args); id && ScreenSaver->PreviewWindow) {
        hostWindow_ = *id;
        HostWatchTimer.SetEnabled(true);
      }
      QPalette pal = palette();
      pal.setColor(QPalette::Window, Qt::black);
      setPalette(pal);
      setAutoFillBackground(true);
      Image32->setGeometry(rect());
      LoadPreviewImage();
    } else {
      if (!ReadData(false)) return;
      // Needs the header that ReadData has just filled. No message is shown here; flashMissing_
      // lets the owner learn the reason through FlashControlMissing().
      if (package.header.flashControlSize > 0 && !flash.CreateFirstPlayer()) {
        flashMissing_ = true;
        Terminate();
        return;
      }
      Image32->setGeometry(0, 0, screen.width(), screen.height());
      // The input filter sees every event of the application.
      qApp->installEventFilter(this);
      filterInstalled_ = true;
      flags.UseSecondMonitor = monitors.size() > 1 && !package.header.disableDualMonitor;
      // Every monitor is covered: the ones that take no items show the background.
      SyncMonitorWindows();
      if (!monitorsWatched_) {
        monitorsWatched_ = true;
        platform_.desktop->WatchMonitors(this, [this] { MonitorsChanged(); });
      }
      StartShow();
    }
  }
  // Configuration, preview and show all get here, but hack mode and the early returns do not.
  // FormDestroy lifts the block in either case.
  platform_.desktop->BlockPrintScreen(this, true);
}

void TSSWindow::FormCreateHack(const RunModeChoice& choice) {
  // Set before anything can fail, because ReportFailure and SetCursorVisible behave differently in
  // hack mode.
  flags.FullScreenMode = true;
  flags.HackMode = true;
  if (!choice.ignored.empty()) {
    std::string line;
    for (const std::string& a : choice.ignored) line += " " + a;
    std::fprintf(stderr, "saver: ignoring unknown options:%s\n", line.c_str());
  }
  QRect area;
  if (choice.window) {
    if (!platform_.desktop->ParentInto(this, *choice.window)) {
      std::fprintf(stderr, "saver: window 0x%llx does not exist\n",
                   static_cast<unsigned long long>(*choice.window));
      Terminate();
      return;
    }
    hostWindow_ = *choice.window;
    HostWatchTimer.SetEnabled(true);
    area = QRect(QPoint(0, 0), size());
  } else {
    // -root with no daemon window: a full-screen window of our own over the
    // whole root window.
    for (const QRect& m : platform_.desktop->Monitors()) area = area.united(m);
    // The union is the bounding rectangle of the monitors: 1920x1080 at 0,0 and 1280x1024 at
    // 1920,0 give 3200x1080. With no monitors it stays empty and the fixed size is used.
    if (area.isEmpty()) area = QRect(0, 0, 640, 480);
    setWindowFlags(Qt::FramelessWindowHint | StayOnTopFlags());
    setGeometry(area);
  }
  Image32->SetBitmapSize(area.size(), Qt::black);
  Image32->setGeometry(0, 0, area.width(), area.height());
  Image32->SetPaintsOnWindow(true);
  loader.SkipTransitionOnce = true;
  if (!ReadData(false)) return;
  PackageHeader& h = package.header;
  // Has to come after ReadData, which would otherwise replace the options with the stored values,
  // and before StartShow, which runs with the result.
  ApplyHackOverrides(choice.overrides, h);
  reduceMotionOption_ = choice.overrides.reduceMotion;
  if (h.flashControlSize > 0 && !flash.CreateFirstPlayer()) {
    ReportFailure(kFlashNotFoundText, MessageBoxes::Icon::Warning);
    return;
  }
  StartShow();
}

// Outside hack mode this ends in Terminate(). In hack mode the window stays up with the text on
// black, so the caller just returns without starting a show. simplified() folds line breaks so
// that stderr gets a single line, while the label keeps the text as it was passed.
void TSSWindow::ReportFailure(const QString& text, MessageBoxes::Icon icon) {
  if (!flags.InHack()) {
    platform_.messages->Show(nullptr, Caption(), text, icon);
    Terminate();
    return;
  }
  // A hack that exits at once is started again and again by its daemon.
  std::fprintf(stderr, "saver: %s\n", text.simplified().toLocal8Bit().constData());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  Image32->hide();
  PrImage->setScaledContents(false);
  PrImage->setPalette(pal);
  PrImage->setAlignment(Qt::AlignCenter);
  PrImage->setWordWrap(true);
  PrImage->setText(text);
  PrImage->setGeometry(rect());
  PrImage->show();
}

}  // namespace saver
