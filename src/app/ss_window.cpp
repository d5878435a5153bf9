#include "app/ss_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <chrono>
#include <cstdio>

#include "app/flash_install.h"
#include "app/idle_watcher.h"
#include "app/input_decision.h"
#include "app/show_reading.h"
#include "base/text.h"
#include "package/extract.h"
#include "package/translation.h"
#include "platform/image_memory.h"
#include "platform/session.h"
#include "slideshow/background.h"
#include "slideshow/compose.h"
#include "slideshow/item_kind.h"
#include "slideshow/picture_decode.h"
#include "slideshow/wallpaper.h"
#include "sound/custom_playlist.h"
#include "ui/exit_banner.h"
#include "ui/stored_settings.h"
#include "ui/web_links.h"

Q_LOGGING_CATEGORY(lcTrace, "saver.trace", QtWarningMsg)

namespace saver {
namespace {

void Trace(const char* text) { qCDebug(lcTrace) << text; }

constexpr int32_t kSlideFramePeriodMs = 9;

}  // namespace

TSSWindow::TSSWindow(Platform platform, QString programFile, QStringList arguments)
    : HostWatchTimer(platform.manualTimers, 200),
      Timer(platform.manualTimers, 5000),
      flash(platform.manualTimers),
      loader(platform.manualTimers),
      platform_(std::move(platform)),
      programFile_(std::move(programFile)),
      programFileName_(programFile_.toStdString()),
      arguments_(std::move(arguments)),
      rng_(std::random_device{}()) {
  setWindowTitle(QApplication::applicationName());
  setMouseTracking(true);
  Image32 = new TImage32(this);
  Image32->OnFirstPicture = [this] {
    Trace("First picture on screen");
    ReturnFreedMemory();  // the first decode's buffers
    prepareAhead_.Release();
  };
  prepareAhead_.Hold();  // the first picture has both cores to itself
  PrImage = new QLabel(this);
  PrImage->setScaledContents(true);
  PrImage->hide();
  PanelDisplay = new QWidget(this);
  PanelDisplay->hide();
  flash.factory = platform_.flash;
  flash.panelWindow = PanelDisplay;
  flash.PlacePanel = [this](const PanelBounds& b) {
    PanelDisplay->setGeometry(b.left, b.top, b.width, b.height);
  };
  flash.ShowPanel = [this](bool show) {
    PanelDisplay->setVisible(show);
    if (show) PanelDisplay->raise();
    if (PresPanel->isVisible()) PresPanel->raise();
  };
  flash.EnablePanel = [this](bool on) { PanelDisplay->setEnabled(on); };
  flash.OnInput = [this](FlashInput in) { FlashInputReceived(in); };
  flash.OnMovieEnd = [this] {
    Timer.SetInterval(PacedInterval(1));
    Timer.SetEnabled(true);
    for (TImage32* image : MonitorImages()) image->Repaint();
  };
  video.PlacePanel = flash.PlacePanel;
  video.ShowPanel = flash.ShowPanel;
  video.EnablePanel = flash.EnablePanel;
  video.OnMovieEnd = [this] {
    Timer.SetInterval(PacedInterval(1));
    Timer.SetEnabled(true);
  };
  PresPanel = new TPresPanel(this, platform_.manualTimers);
  PresPanel->CursorPos = [this] { return platform_.desktop->CursorPos() - geometry().topLeft(); };
  PresPanel->SetCursorVisible = [this](bool v) { SetCursorVisible(v); };
  connect(PresPanel->ActPlay, &QAction::triggered, this, [this] { ActPlayExecute(); });
  connect(PresPanel->ActPause, &QAction::triggered, this, [this] { ActPauseExecute(); });
  connect(PresPanel->ActBack, &QAction::triggered, this, [this] { ActBackExecute(); });
  connect(PresPanel->ActNext, &QAction::triggered, this, [this] { ActNextExecute(); });
  connect(PresPanel->ActClose, &QAction::triggered, this, [this] { ActCloseExecute(); });

  Timer.OnTimer = [this] { TimerTimer(); };
  HostWatchTimer.OnTimer = [this] { HostWatchTimerTimer(); };
  if (platform_.media) {
    auto music = platform_.media->Create();  // created in this order: SndPlay first
    Sound.UsePlayers(std::move(music), platform_.media->Create());
    video.UsePlayer(platform_.media->Create());
  }
  Sound.SetSource(this);
  transitionHost_ = std::make_unique<TransitionHost>(
      transition, [this](const QImage& picture, QRect source, QRect target) {
        if (transitionTarget_) transitionTarget_->PaintSurface(target, picture, source, true);
      });
  transitionHost_->Compose = [this](const QRegion& changed, const PaintTarget::ComposeFn& compose) {
    if (transitionTarget_) transitionTarget_->ComposeSurface(changed, compose);
  };
  transitionHost_->OnFrameEnd = [this] {
    if (transitionTarget_) transitionTarget_->ShowPainted();
  };
  loader.gif.DrawFrame = [this](const QImage& composed, const QRect& dirty) {
    if (gifTarget_) gifTarget_->PaintRect(dirty, composed);
  };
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

TSSWindow::~TSSWindow() {
  prepareAhead_.Stop();
  // A start that ended early (a package that could not be read, no Flash
  // player, the password dialog) never became a show: after its message the
  // program just ends, with no exit address, banner or settings written.
  if (!closed_ && !terminated_) FormClose();
  if (!closed_ && terminated_) {
    closed_ = true;
    flash.Release();
    ScreenSaver.reset();  // gives back the cursor and the system state
    if (flags.FullScreenMode && !flags.PreviewMode) RemoveScratchFolder();
  }
  FormDestroy();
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
  return int(std::max<int64_t>(ms, pacer_.WaitBefore(NowMs())));
}

int32_t TSSWindow::RandomBelowN(int32_t n) {
  return n <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, n - 1)(rng_);
}

QString TSSWindow::Caption() const { return QApplication::applicationName(); }

void TSSWindow::Terminate() { terminated_ = true; }

void TSSWindow::SetCursorVisible(bool visible) {
  // Over a daemon's window the cursor is the daemon's.
  if (visible == flags.CursorShown || flags.HackMode) return;
  platform_.desktop->ShowCursor(visible);
  flags.CursorShown = visible;
}

void TSSWindow::ScreenSaverPreviewActive() {
  flags.PreviewMode = true;
  ScreenSaverMainSaverActive();
}

void TSSWindow::ScreenSaverMainSaverActive() { flags.FullScreenMode = true; }

void TSSWindow::ScreenSaverConfigBoxActive() {
  if (!ReadData(true)) return;
  ConfigBox()->Open(package, effects, useCustomPlaylist, programFile_.toStdString(), motion_);
  setFixedSize(CfgBox->size());
}

TConfigPanel* TSSWindow::ConfigBox() {
  if (!CfgBox) {
    CfgBox = new TConfigPanel(this, platform_);
    CfgBox->RunModal = [this](QDialog& d) { RunModal(d); };
    CfgBox->OnFirstPaint = [] { Trace("Configuration panel on screen"); };
    CfgBox->hide();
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
  if (terminated_) return;

  const auto monitors = platform_.desktop->Monitors();
  const QRect screen = monitors.empty() ? QRect(0, 0, 640, 480) : monitors.front();
  Image32->SetBitmapSize(screen.size(), Qt::black);
  if (flags.ExeMode) PresPanel->Place(screen.size());
  // The presentation's control bar covers the picture; nothing else does.
  Image32->SetPaintsOnWindow(!flags.ExeMode);

  if (flags.FullScreenMode) {
    loader.SkipTransitionOnce = true;
    if (flags.PreviewMode) {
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
  platform_.desktop->BlockPrintScreen(this, true);
}

void TSSWindow::FormCreateHack(const RunModeChoice& choice) {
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
  ApplyHackOverrides(choice.overrides, h);
  reduceMotionOption_ = choice.overrides.reduceMotion;
  if (h.flashControlSize > 0 && !flash.CreateFirstPlayer()) {
    ReportFailure(kFlashNotFoundText, MessageBoxes::Icon::Warning);
    return;
  }
  StartShow();
}

void TSSWindow::ReportFailure(const QString& text, MessageBoxes::Icon icon) {
  if (!flags.HackMode) {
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

void TSSWindow::HostWatchTimerTimer() {
  const std::optional<QSize> size = platform_.desktop->ForeignWindowSize(hostWindow_);
  if (!size) {
    HostWatchTimer.SetEnabled(false);
    Trace("Host window gone");
    close();
    return;
  }
  if (*size != this->size() && !size->isEmpty()) FollowHostSize(*size);
}

void TSSWindow::FollowHostSize(QSize size) {
  if (!flags.HackMode) {
    resize(size);
    PrImage->setGeometry(rect());
    return;
  }
  ShowMainOn(QRect(pos(), size));
}

int TSSWindow::ItemDisplays() const {
  return flags.UseSecondMonitor ? 1 + int(extraMonitors_.size()) : 1;
}

TImage32* TSSWindow::DisplayImage(int display) const {
  return display <= 0 || size_t(display) > extraMonitors_.size()
             ? Image32
             : extraMonitors_[size_t(display - 1)].image;
}

std::vector<TImage32*> TSSWindow::MonitorImages() const {
  std::vector<TImage32*> out{Image32};
  for (const MonitorWindow& m : extraMonitors_) out.push_back(m.image);
  return out;
}

const QImage& TSSWindow::DisplayBackground(int display) const {
  return display <= 0 || size_t(display) > extraMonitors_.size()
             ? BackgroundBitmap
             : extraMonitors_[size_t(display - 1)].background;
}

QImage TSSWindow::PaintedBackground(QSize size) {
  const PackageHeader& h = package.header;
  // One colour all over: a pixel stands for it (frames start from the
  // colour when the background is not their size), a full frame less.
  if (PlainBackground(h, BackgroundPicture)) {
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(ColorFromRef(h.backgroundColor));
    return pixel;
  }
  QImage bg = NewImage(size, QImage::Format_RGB32);
  PaintBackgroundBitmap(bg, h, h.useDesktopBackground ? DesktopCopy() : QImage(),
                        BackgroundPicture);
  return bg;
}

const QImage& TSSWindow::DesktopCopy() {
  if (!desktopCopy_) desktopCopy_ = platform_.desktop->GrabScreen();
  return *desktopCopy_;
}

QImage TSSWindow::WithLogo(const QImage& background, QSize size) const {
  QImage shown;
  if (background.size() != size && PlainBackground(package.header, BackgroundPicture)) {
    shown = NewImage(size, QImage::Format_RGB32);
    shown.fill(ColorFromRef(package.header.backgroundColor));
  } else {
    shown = background.copy();
  }
  loader.overlays.DrawLogo(shown);
  return shown;
}

void TSSWindow::SyncMonitorWindows() {
  if (closed_) return;
  const auto monitors = platform_.desktop->Monitors();
  const size_t extra = monitors.size() > 1 ? monitors.size() - 1 : 0;
  while (extraMonitors_.size() > extra) {
    MonitorWindow m = extraMonitors_.back();
    extraMonitors_.pop_back();
    if (gifTarget_ == m.image) {
      loader.gif.StopGif();
      gifTarget_ = nullptr;
    }
    m.window->hide();
    if (transition.TransitionRunning && transitionTarget_ == m.image)
      retiredMonitors_.push_back(m.window);
    else
      m.window->deleteLater();
  }
  for (size_t i = 0; i < extra; ++i) {
    const QRect area = monitors[i + 1];
    if (i == extraMonitors_.size()) {
      MonitorWindow m;
      m.window = new QWidget(nullptr, Qt::FramelessWindowHint | StayOnTopFlags());
      m.window->setWindowTitle(windowTitle());
      m.window->setMouseTracking(true);
      m.image = new TImage32(m.window);
      m.image->SetPaintsOnWindow(true);
      extraMonitors_.push_back(m);
    } else if (extraMonitors_[i].window->geometry() == area) {
      continue;
    } else if (transition.TransitionRunning && transitionTarget_ == extraMonitors_[i].image) {
      continue;  // moved once the transition ends
    }
    MonitorWindow& m = extraMonitors_[i];
    PlaceOnMonitor(m.window, area);
    m.image->setGeometry(0, 0, area.width(), area.height());
    m.image->SetBitmapSize(area.size(), ColorFromRef(package.header.backgroundColor));
    m.background = PaintedBackground(area.size());
    m.image->DrawToBitmap(WithLogo(m.background, area.size()));
    m.image->Repaint();
    m.window->show();
  }
  SecondMonitorWindow = extraMonitors_.empty() ? nullptr : extraMonitors_[0].window;
  SecondMonitorImage = extraMonitors_.empty() ? nullptr : extraMonitors_[0].image;
  if (loader.ItemDisplay >= ItemDisplays()) loader.ItemDisplay = ItemDisplays() - 1;
}

void TSSWindow::MonitorsChanged() {
  if (closed_ || !flags.FullScreenMode || flags.PreviewMode || flags.HackMode) return;
  const auto monitors = platform_.desktop->Monitors();
  if (!monitors.empty() && monitors.front() != geometry()) ShowMainOn(monitors.front());
  flags.UseSecondMonitor = monitors.size() > 1 && !package.header.disableDualMonitor;
  SyncMonitorWindows();
  PrepareNext();  // the next picture's display or size may have changed
}

void TSSWindow::ShowMainOn(QRect area) {
  PlaceOnMonitor(this, area);
  PrImage->setGeometry(rect());
  if (transition.TransitionRunning) {
    pendingHostSize_ = area.size();  // the running transition paints at the old size
    return;
  }
  pendingHostSize_ = QSize();
  if (area.size() == Image32->bitmap().size()) return;
  Image32->setGeometry(0, 0, area.width(), area.height());
  Image32->SetBitmapSize(area.size(), palette().color(QPalette::Window));
  if (BackgroundBitmap.isNull()) return;
  BackgroundBitmap = PaintedBackground(area.size());
  Image32->DrawToBitmap(WithLogo(BackgroundBitmap, area.size()));
  Image32->Repaint();
}

void TSSWindow::FollowMotionPreference() {
  // The desktop is asked only when its answer can change the outcome.
  const bool desktopMatters = ReduceMotion(motion_, reduceMotionOption_, true) !=
                              ReduceMotion(motion_, reduceMotionOption_, false);
  bool desktop = false;
  if (desktopMatters && platform_.motion) {
    desktop = DesktopReducesMotion(platform_.motion->Read());
    if (!motionWatched_) {
      motionWatched_ = true;
      platform_.motion->Watch(this, [this] {
        if (!closed_) FollowMotionPreference();
      });
    }
  }
  reduceMotion_ = ReduceMotion(motion_, reduceMotionOption_, desktop);
}

void TSSWindow::StartShow() {
  PackageHeader& h = package.header;
  FollowMotionPreference();
  sequencer = std::make_unique<ItemSequencer>(
      SequenceSettings{h.itemCount, h.displayOrder, h.firstItemIsIntro},
      [this](int32_t n) { return RandomBelowN(n); });
  Sound.StartMusic();
  if (sequencer->StartShow()) effects.clear();
  if (h.startOnDesktop) loader.SkipTransitionOnce = true;
  LoadImage(sequencer->ItemCounter(), h.startOnDesktop);
  pacer_.Changed(NowMs());
  if (!h.startOnDesktop && sequencer->ChooseNextCounter()) effects.clear();
  const TimerSetting t = ShowStartTimer(TimerInput());
  Timer.SetInterval(PacedInterval(t.intervalMs));
  Timer.SetEnabled(t.enabled);
  h.startOnDesktop = false;
  PrepareNext();
}

void TSSWindow::PrepareNext() {
  // While a transition paints, its end asks again: the worker would only
  // slow its frames down.
  if (!sequencer || closed_ || flags.PreviewMode || transition.TransitionRunning) return;
  const int32_t index = sequencer->ItemCounter();
  if (!CanPrepareAhead(index, package)) {
    prepareAhead_.Discard();
    return;
  }
  prepareAhead_.Request(index, MakeLoadContext(), loader.overlays);
}

bool TSSWindow::ReadData(bool settingsOnly) {
  PreparedShow show;
  const ShowReading reading = ReadShow(
      programFileName_, *platform_.settings, settingsOnly,
      [this](int32_t n) { return RandomBelowN(n); }, show);
  if (reading == ShowReading::CannotOpen) {
    // Not the package's fault: the start ends with the system's own report.
    ReportFailure("Cannot open " + programFile_, MessageBoxes::Icon::Error);
    return false;
  }
  package = std::move(show.package);
  effects = std::move(show.effects);
  useCustomPlaylist = show.useCustomPlaylist;
  motion_ = show.motion;
  customPlaylist = std::move(show.customPlaylist);
  if (show.stringsRead) RenameFormControls();
  if (show.settingsRead) {
    QApplication::setApplicationName(FromLatin1(package.strings.title()));
    setWindowTitle(FromLatin1(package.strings.title()));
  }
  if (show.settingsRead && !settingsOnly) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromRef(show.windowColour));
    setPalette(pal);
    BackgroundPicture = std::move(show.backgroundPicture);
    PackageHeader& h = package.header;
    // Taken now, before any window of the show covers the desktop.
    if ((h.useDesktopBackground || h.startOnDesktop) && DesktopCopy().isNull()) {
      const QString why = platform_.desktop->GrabFailure();
      std::fprintf(stderr, "saver: no copy of the desktop%s; the show starts from %s\n",
                   why.isEmpty() ? "" : (" (" + why + ")").toLocal8Bit().constData(),
                   h.useDesktopBackground ? "its gradient" : "its background");
      h.useDesktopBackground = false;  // painted as if it were off
    }
    BackgroundBitmap = PaintedBackground(Image32->bitmap().size());
  }
  if (show.complete) {
    loader.overlays = std::move(show.overlays);
    Sound.CurrentMelody = 0;
  }
  if (flags.ExeMode) {
    // A presentation ends only with Esc.
    PackageHeader& h = package.header;
    h.exitOnMouseMove = h.exitOnMouseButton = h.exitOnKeyboard = false;
    h.exitOnEscape = true;
  }
  if (reading == ShowReading::Read) return true;
  if (!flags.HackMode) SetCursorVisible(true);
  ReportFailure(FromLatin1(kReadDataFailureText), MessageBoxes::Icon::Error);
  return false;
}

SlideTimerInput TSSWindow::TimerInput() const {
  SlideTimerInput in;
  in.items = package.items;
  in.shownItem = loader.ShownItem;
  in.seconds = package.header.secondsPerItem;
  in.previewMode = flags.PreviewMode;
  in.exeMode = flags.ExeMode;
  in.presentationPlaying = flags.PresentationPlaying;
  in.transitionRunning = transition.TransitionRunning;
  in.videoPlaying = video.VideoPlaying;
  in.desktopStart = package.header.startOnDesktop;
  return in;
}

LoadContext TSSWindow::MakeLoadContext() {
  LoadContext ctx;
  ctx.package = &package;
  ctx.programFile = programFile_.toStdString();
  ctx.itemDisplays = ItemDisplays();
  ctx.display = NextItemDisplay(loader.ItemDisplay, ctx.itemDisplays);
  ctx.keepPicture = ctx.itemDisplays > 1;  // the first picture is composed for each
  ctx.frameSize = DisplayImage(ctx.display)->bitmap().size();
  ctx.background = &DisplayBackground(ctx.display);
  ctx.grabDesktop = [this] { return DesktopCopy(); };
  ctx.random = [this](int32_t n) { return RandomBelowN(n); };
  return ctx;
}

void TSSWindow::LoadImage(int index, bool desktopOpening) {
  if (RepaintBackgroundForItem(BackgroundBitmap, package.header, BackgroundPicture,
                               [this](int32_t n) { return RandomBelowN(n); }))
    for (MonitorWindow& m : extraMonitors_) {
      if (m.background.size() != BackgroundBitmap.size())
        PaintBackgroundBitmap(m.background, package.header, QImage(), BackgroundPicture);
      else
        m.background = BackgroundBitmap;
    }
  if (index >= 0) flash.FlashPlaying = false;
  video.GiveUpLoading();
  const LoadContext ctx = MakeLoadContext();
  // Taken only when made for exactly this load; otherwise loaded here.
  std::optional<PreparedPicture> prepared = prepareAhead_.Take(
      KeyOfLoad(index, ctx, loader.overlays));
  LoadResult r = loader.LoadImage(index, desktopOpening, ctx, prepared ? &*prepared : nullptr);
  prepared.reset();
  if (!r.flashFile.empty()) ShowFlashItem(index, r);
  if (!r.videoFile.empty()) ShowVideoItem(index, r);
  if (index < 0 && !flags.PreviewMode) {
    // No items: the background and the logo stay up, on every monitor.
    if (!BackgroundBitmap.isNull()) {
      ShowMovieFrame(WithLogo(BackgroundBitmap, Image32->bitmap().size()));
      for (int d = 1; d < ItemDisplays(); ++d) DisplayImage(d)->Repaint();
    }
  }
  if (!r.show) return;
  TImage32* target = DisplayImage(r.display);
  gifTarget_ = target;
  // The frame becomes the bitmap without a copy; the old bitmap, when the
  // screen shows exactly it, is the transition's old picture.
  const QImage shownBefore = target->SwapBitmap(r.frame);
  if (r.soundIndex >= 0 && !package.header.muteSounds && !flags.PreviewMode &&
      size_t(r.soundIndex) < package.items.size())
    Sound.LoadEnterSound(package.items[size_t(r.soundIndex)].soundIndex);
  if (r.atOnce) {
    target->PaintSurface(QRect(QPoint(0, 0), r.frame.size()), r.frame, r.frame.rect());
    // The first picture goes to every display that takes items, each
    // composed at its own size.
    for (int d = 0; d < ItemDisplays(); ++d) {
      TImage32* image = DisplayImage(d);
      if (image == target) continue;
      QImage frame = image->bitmap().size() == r.frame.size()
                         ? r.frame
                         : loader.ComposeFor(image->bitmap().size(), DisplayBackground(d), ctx);
      if (frame.isNull()) continue;
      image->DrawToBitmap(frame);
      image->Repaint();
    }
    if (loader.IsGifItem) loader.gif.AnimateGif();
    return;
  }
  const std::string& selection = r.useOwnEffects ? r.effects : effects;
  const int32_t speed = r.useOwnEffects ? r.speed : package.header.effectSpeed;
  // Reduced motion: only the crossfade, at one calm pace, for every item.
  const int32_t effect = reduceMotion_ ? CalmEffect(selection)
                                       : RandomEffect(selection, [this](int32_t n) {
                                           return RandomBelowN(n);
                                         });
  const int32_t frames = reduceMotion_ ? kCalmFrameCount : FrameCountFor(target->width(), speed);
  transitionTarget_ = target;
  target->OwnSurface();
  if (TTransThread* t = saver::RunTransition(*transitionHost_,
                                             shownBefore.isNull() ? target->surface() : shownBefore,
                                             r.frame, effect, kSlideFramePeriodMs, frames))
    t->OnTerminate = [this] { RestartTimer(); };
  else if (loader.IsGifItem)
    loader.gif.AnimateGif();  // no transition: the animation starts at once
}

void TSSWindow::ShowMovieFrame(const QImage& frame) {
  // Movies play on the main monitor; the others get background and logo.
  for (int d = 1; d < ItemDisplays(); ++d) {
    TImage32* image = DisplayImage(d);
    // Its own background, kept at its size and repainted with every item.
    image->DrawToBitmap(image->bitmap().size() == frame.size()
                            ? frame
                            : WithLogo(DisplayBackground(d), image->bitmap().size()));
  }
  Image32->DrawToBitmap(frame);
  Image32->Repaint();
}

void TSSWindow::MovieShown(int index) {
  loader.ShownPicture = -1;
  loader.ShownItem = index;
  loader.SkipTransitionOnce = false;
  package.header.startOnDesktop = false;
}

void TSSWindow::ShowFlashItem(int index, const LoadResult& r) {
  Trace("Flash item starting");
  ShowMovieFrame(r.frame);
  const QSize screen = Image32->bitmap().size();
  const PackageHeader& h = package.header;
  if (!flash.ShowMovie(r.flashFile, package.items[size_t(index)].durationSeconds, r.sizeMode,
                       screen.width(), screen.height(), h.exitOnMouseMove,
                       [this](int32_t n) { return RandomBelowN(n); }))
    return;
  MovieShown(index);
}

void TSSWindow::ShowVideoItem(int index, const LoadResult& r) {
  ShowMovieFrame(r.frame);
  const QSize screen = Image32->bitmap().size();
  video.OnMovieStart = [this, index] {
    Timer.SetEnabled(false);
    MovieShown(index);
  };
  video.ShowMovie(r.videoFile, PanelDisplay, r.sizeMode, screen.width(), screen.height(),
                  package.header.videoSoundOff, package.items.size() == 1,
                  [this](int32_t n) { return RandomBelowN(n); });
}

void TSSWindow::LoadPreviewImage() {
  PackageReader reader;
  PackageHeader h;
  if (!reader.Open(programFile_.toStdString()) || !reader.ReadHeader(h) || h.previewImageSize <= 0)
    return;
  const std::string file = ScratchFile(kScratchPreview);
  const int64_t start = reader.fileSize() - h.packageSize + h.flashControlSize;
  reader.Close();
  ExtractEntry(programFile_.toStdString(), file, false, start, 0, h.previewImageSize);
  const QImage picture(QString::fromStdString(file));
  std::remove(file.c_str());
  if (picture.isNull()) return;
  PrImage->setPixmap(QPixmap::fromImage(picture));
  PrImage->setGeometry(rect());
  PrImage->show();
  Image32->hide();
}

void TSSWindow::SetCurrentImageAsWallpaper() {
  if (loader.ShownPicture < 0) return;
  // The note stays until the next picture; a failure's note takes its place.
  const QImage shown = Image32->bitmap().copy();
  auto showNote = [&](const QString& text) {
    QImage note = shown;
    {
      QPainter p(&note);
      p.setPen(Qt::white);
      const int lineTop = 200 - p.fontMetrics().ascent();
      p.drawText(QRect(100, lineTop, std::max(1, note.width() - 200), note.height() - lineTop),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    Image32->DrawToBitmap(note);
    Image32->Repaint();
  };
  showNote(kWallpaperNote);
  // The desktop stays as it was on a failure; the show goes on either way.
  const DesktopOutcome r = saver::SetCurrentImageAsWallpaper(
      package, programFile_.toStdString(), loader.ShownPicture, package.header.sizeMode,
      WallpaperFilePath(), *platform_.desktop);
  if (r.done) return;
  std::fprintf(stderr, "saver: the wallpaper was not set: %s\n",
               r.reason.toLocal8Bit().constData());
  showNote(QString(kWallpaperFailedNote) + ": " + r.reason);
}

void TSSWindow::DisplayExitBanner() {
  // Only a full-screen show ends with the banner, and only once.
  if (bannerCreated_ || !flags.FullScreenMode || flags.PreviewMode || flags.HackMode ||
      endingBySignal_)
    return;
  const PackageHeader& h = package.header;
  if (h.exitBannerPackedSize <= 0) return;
  bannerCreated_ = true;
  const std::string file = ScratchFile(kScratchExitBanner, h.exitBannerExt);
  if (!ExtractEntry(programFile_.toStdString(), file, true,
                    package.SectionStart(Section::ExitBanner), h.exitBannerPackedSize,
                    h.exitBannerSize))
    return;
  const QImage picture = DecodePicture(file);
  if (picture.isNull()) return;
  TExitWindow banner;
  banner.SetBanner(picture, UpperCase(SanitizeExtension(h.exitBannerExt)) == ".BMP");
  const auto monitors = platform_.desktop->Monitors();
  const QSize screen = monitors.empty() ? QSize(640, 480) : monitors.front().size();
  banner.move(ExitBannerPosition(screen, picture.size()));
  const QString url = FromLatin1(package.strings.exitBannerUrl());
  if (!url.isEmpty()) banner.imgBanner->setCursor(Qt::PointingHandCursor);
  banner.imgBanner->OnClick = [this, &banner, url] {
    if (!url.isEmpty()) platform_.desktop->OpenAddress(url);
    banner.close();
  };
  RunModal(banner);
}

void TSSWindow::TimerTimer() {
  if (transition.FinishRequested) {
    FinishScreenSaver(true);
    return;
  }
  Timer.SetEnabled(false);
  loader.gif.StopGif();
  if (flash.FlashPlaying) {
    Trace("Flash item closed");
    flash.CloseAndStopFlash();
    Image32->Repaint();
    for (TImage32* image : MonitorImages())
      if (image != Image32) image->Repaint();
  }
  if (flags.PreviewMode)
    LoadPreviewImage();
  else
    LoadImage(sequencer ? sequencer->ItemCounter() : -1, false);
  pacer_.Changed(NowMs());
  if (sequencer && sequencer->ChooseNextCounter()) effects.clear();
  const TimerSetting t = SlideTickTimer(TimerInput());
  Timer.SetInterval(PacedInterval(t.intervalMs));
  Timer.SetEnabled(t.enabled);
  PrepareNext();
}

void TSSWindow::RestartTimer() {
  Trace("Restart Timer");
  if (!flags.ExeMode || flags.PresentationPlaying) Timer.SetEnabled(true);
  for (QWidget* w : retiredMonitors_) w->deleteLater();
  retiredMonitors_.clear();
  if (!transition.FinishRequested) {
    if (pendingHostSize_.isValid()) ShowMainOn(QRect(pos(), pendingHostSize_));
    if (!flags.HackMode && !flags.PreviewMode) SyncMonitorWindows();
  }
  if (transition.FinishRequested) {
    FinishScreenSaver(true);
    DisplayExitBanner();
    return;
  }
  if (loader.IsGifItem) loader.gif.AnimateGif();
  PrepareNext();
}

void TSSWindow::SkipRunningTransition() {
  if (!transition.TransitionRunning) return;
  // The running transition stops at its next frame.
  transition.SkipRequested = true;
  QThread::msleep(50);
}

void TSSWindow::StepNext() {
  SkipRunningTransition();
  Timer.SetInterval(1);
  Timer.SetEnabled(true);
}

void TSSWindow::ActPlayExecute() {
  flags.PresentationPlaying = true;
  PresPanel->ActPlay->setEnabled(false);
  PresPanel->ActPause->setEnabled(true);
  // During a transition its end enables the timer.
  if (transition.TransitionRunning) return;
  Timer.SetInterval(1);
  Timer.SetEnabled(true);
}

void TSSWindow::ActPauseExecute() {
  flags.PresentationPlaying = false;
  PresPanel->ActPlay->setEnabled(true);
  PresPanel->ActPause->setEnabled(false);
  Timer.SetEnabled(false);
  // A running transition ends at its next frame with the new picture whole.
  transition.SkipRequested = true;
}

void TSSWindow::ActBackExecute() { StepBack(); }

void TSSWindow::ActNextExecute() { StepNext(); }

void TSSWindow::ActCloseExecute() {
  // Stopped here rather than by the close, so the exit banner still follows.
  if (transition.TransitionRunning) transitionHost_->StopAndWait();
  close();
}

void TSSWindow::StepBack() {
  SkipRunningTransition();
  if (sequencer && sequencer->Back()) effects.clear();
  prepareAhead_.Discard();  // the guess was the item after this one
  Timer.SetInterval(1);
  Timer.SetEnabled(true);
}

void TSSWindow::Suspend() {
  flags.InputSuspended = true;
  Timer.SetEnabled(false);
}

void TSSWindow::Resume() {
  Timer.SetEnabled(true);
  flags.InputSuspended = false;
}

void TSSWindow::FinishScreenSaver(bool exit) {
  if (exit && !transition.TransitionRunning && !outsideClose_) {
    Suspend();
    if (ScreenSaver && !ScreenSaver->VerifyPassword()) exit = false;
    Resume();
  }
  if (!exit) return;
  StopMedia();
  if (!transition.TransitionRunning) {
    close();
    return;
  }
  transition.FinishRequested = true;
  transition.SkipFinalFrame = true;
  Trace("FinishScreenSaver done");
}

void TSSWindow::StopMedia() {
  loader.gif.StopGif();
  video.Stop();
  Sound.StopMusic();
  Sound.StopEnterSound();
}

void TSSWindow::EndBySignal() {
  endingBySignal_ = true;
  if (closed_) return;
  Trace("End by signal");
  StopMedia();
  if (transition.TransitionRunning) transitionHost_->StopAndWait();
  close();
}

void TSSWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TSSWindow::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  FormHide();
}

void TSSWindow::closeEvent(QCloseEvent* e) {
  // A close from outside while a transition paints waits for its end, as
  // the show's own finish does; the end handler closes and the banner follows.
  if (!closed_ && transition.TransitionRunning && flags.FullScreenMode) {
    outsideClose_ = true;
    FinishScreenSaver(true);
    e->ignore();
    return;
  }
  if (!closed_) FormClose();
  e->accept();
}

void TSSWindow::FormShow() {
  startPointKnown_ = !platform_.desktop->PointerOnlyFromEvents();
  if (startPointKnown_) startPoint = platform_.desktop->CursorPos();
}

void TSSWindow::FormHide() {
  if (filterInstalled_) {
    qApp->removeEventFilter(this);
    filterInstalled_ = false;
  }
}

void TSSWindow::FormClose() {
  Trace("Form CLose");
  closed_ = true;
  prepareAhead_.Stop();
  // A close while a transition paints (the system closing the window) stops
  // the worker here; its end handler is dropped with it.
  const bool transitionWasRunning = transition.TransitionRunning;
  if (transitionWasRunning) transitionHost_->StopAndWait();
  transition.FinishRequested = true;
  Timer.SetEnabled(false);
  HostWatchTimer.SetEnabled(false);
  flash.Release();
  PresPanel->PresPanelHideTimer.SetEnabled(false);
  hide();
  SetCursorVisible(true);
  std::remove(ScratchFile(kScratchData).c_str());
  ScreenSaver.reset();
  if (!flags.PreviewMode) {
    Sound.DeleteMelodyFile();
    if (flags.FullScreenMode && !flags.HackMode && !endingBySignal_)
      OpenExitAddress(*platform_.desktop, FromLatin1(package.strings.exitUrl()),
                      GetOSVersionCode());
    if (!flags.FullScreenMode && !terminated_ && !endingBySignal_ && !ConfigBox()->Cancelled) {
      // The configuration panel was open and not cancelled: its values are stored.
      if (!WriteStoredSettings(*platform_.settings, package.strings.title(),
                               ConfigBox()->ControlSettings()))
        platform_.messages->Show(this, Caption(), "The settings could not be saved.",
                                 MessageBoxes::Icon::Error);
    }
  }
  if (flags.FullScreenMode) {
    BackgroundBitmap = QImage();
    loader.PictureBitmap = QImage();
    loader.MaskBitmap = QImage();
    loader.overlays.LogoBitmap = QImage();
    // Later: the close may come from an event one of them is handling.
    for (MonitorWindow& m : extraMonitors_) {
      m.window->hide();
      m.window->deleteLater();
    }
    extraMonitors_.clear();
    for (QWidget* w : retiredMonitors_) w->deleteLater();
    retiredMonitors_.clear();
    SecondMonitorWindow = nullptr;
    SecondMonitorImage = nullptr;
    package.items.clear();
    if (!flags.PreviewMode && package.header.exitBannerPackedSize > 0 && !transitionWasRunning)
      DisplayExitBanner();
  }
  if (flags.FullScreenMode && !flags.PreviewMode) RemoveScratchFolder();
  if (OnClosed) OnClosed();
}

void TSSWindow::FormDestroy() {
  FormHide();
  platform_.desktop->BlockPrintScreen(this, false);
  FreeTranslationTable();
}

bool TSSWindow::eventFilter(QObject* watched, QEvent* event) {
  // Input reaches each top-level window once before Qt hands it to widgets
  // (and again to their parents): look at it there only. Losing the focus
  // to another program is told to the application itself.
  if (filterInstalled_ && (watched->isWindowType() ||
                           (watched == qApp && event->type() == QEvent::ApplicationStateChange)))
    DeactivateScrSaver(event);
  return QWidget::eventFilter(watched, event);
}

// The movie's window belongs to the Flash host: what it took goes through the
// same filter as input to our own windows.
void TSSWindow::FlashInputReceived(FlashInput in) {
  if (!filterInstalled_) return;
  const QPointF at = platform_.desktop->CursorPos();
  const Qt::MouseButton button = in == FlashInput::LeftButton     ? Qt::LeftButton
                                 : in == FlashInput::RightButton  ? Qt::RightButton
                                 : in == FlashInput::MiddleButton ? Qt::MiddleButton
                                                                  : Qt::NoButton;
  QMouseEvent e(button == Qt::NoButton ? QEvent::MouseMove : QEvent::MouseButtonPress, at, at,
                button, button, Qt::NoModifier);
  DeactivateScrSaver(&e);
}

bool TSSWindow::DeactivateScrSaver(QEvent* event) {
  InputMessage m;
  switch (event->type()) {
    case QEvent::MouseMove: m.event = InputEvent::MouseMove; break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->isAutoRepeat() && event->type() == QEvent::KeyRelease) return false;
      m.event = event->type() == QEvent::KeyPress ? InputEvent::KeyDown : InputEvent::KeyUp;
      m.key = k->key() == Qt::Key_Escape ? kVkEscape
              : k->key() == Qt::Key_F1   ? kVkF1
              : k->key() == Qt::Key_F2   ? kVkF2
                                         : 0x41;
      break;
    }
    case QEvent::MouseButtonPress: {
      const auto b = static_cast<QMouseEvent*>(event)->button();
      m.event = b == Qt::LeftButton    ? InputEvent::LeftButtonDown
                : b == Qt::RightButton ? InputEvent::RightButtonDown
                                       : InputEvent::MiddleButtonDown;
      break;
    }
    case QEvent::ApplicationStateChange:
      // Only the loss counts: the show's own activation at start does not.
      if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() ==
          Qt::ApplicationActive)
        return false;
      m.event = InputEvent::Activation;
      break;
    default: return false;
  }
  QPoint cursor = platform_.desktop->CursorPos();
  if (platform_.desktop->PointerOnlyFromEvents()) {
    if (const auto* mouse = dynamic_cast<const QMouseEvent*>(event))
      cursor = mouse->globalPosition().toPoint();
    if (!startPointKnown_ && event->type() == QEvent::MouseMove) {
      startPoint = cursor;
      startPointKnown_ = true;
    }
  }
  m.cursor = {cursor.x(), cursor.y()};
  m.startPoint = {startPoint.x(), startPoint.y()};
  const QRect bar = PresPanel->geometry().translated(geometry().topLeft());
  m.presPanel = {bar.left(), bar.top(), bar.left() + bar.width(), bar.top() + bar.height()};
  m.inputSuspended = flags.InputSuspended;
  m.exeMode = flags.ExeMode;
  const PackageHeader& h = package.header;
  m.flags = {h.exitOnMouseMove, h.exitOnMouseButton, h.exitOnKeyboard, h.exitOnEscape,
             h.wallpaperKeyEnabled};
  m.helpKeyUrlEmpty = package.strings.helpKeyUrl().empty();
  const InputDecision d = DecideInput(m);
  if (d.ignored) return false;
  if (d.moveStartPoint) startPoint = cursor;
  if (d.showPresPanel) PresPanel->ShowBar();
  if (d.showCursor) SetCursorVisible(true);
  if (d.nextItem) ActNextExecute();
  if (d.copyHelpUrlToExitUrl)
    package.strings.all[PackageStrings::ExitUrl] = package.strings.helpKeyUrl();
  if (d.setWallpaper) SetCurrentImageAsWallpaper();
  FinishScreenSaver(d.exit);
  return false;
}

}  // namespace saver
