// The main window: a hub that owns the controls, timers and subsystems and
// routes events between them. The run mode is decided in FormCreate.
// Its work is split by concern: start-up (ss_window.cpp), the sequence of
// items (ss_window_show.cpp), movies, the presentation bar, input, the host
// window and monitors, wallpaper and exit banner, and the close, each in a
// file ss_window_*.cpp of its own.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <random>

#include "app/flash_pacing.h"
#include "app/image32.h"
#include "app/input_decision.h"
#include "app/monitor_windows.h"
#include "app/pres_panel.h"
#include "app/run_flags.h"
#include "app/run_mode.h"
#include "app/screensaver.h"
#include "app/window_life.h"
#include "package/package_reader.h"
#include "platform/platform.h"
#include "platform/timer.h"
#include "slideshow/flash_item.h"
#include "slideshow/item_loader.h"
#include "slideshow/prepare_ahead.h"
#include "slideshow/sequencing.h"
#include "slideshow/video_item.h"
#include "sound/show_sound.h"
#include "trans/effect_list.h"
#include "trans/transition.h"
#include "ui/config_panel.h"

namespace saver {

// The sound sees the show only through SoundSource.
class TSSWindow : public QWidget, private SoundSource {
 public:
  // programFile: the running file (its package and its name decide the mode);
  // arguments: the command line without the program name.
  TSSWindow(Platform platform, QString programFile, QStringList arguments);
  ~TSSWindow() override;

  void FormCreate();
  // The program is to end without running its message loop.
  bool Terminated() const { return life_.Terminated(); }

  bool ReadData(bool settingsOnly);
  void SetCursorVisible(bool visible);
  void TimerTimer();
  void RestartTimer();
  void FinishScreenSaver(bool exit);
  void Suspend();
  void Resume();
  void LoadImage(int index, bool desktopOpening);
  void LoadPreviewImage();
  void RenameFormControls();
  TConfigPanel* ConfigBox();

  void SetCurrentImageAsWallpaper();
  void DisplayExitBanner();
  // Shows a modal window; tests replace it to look at the window instead.
  std::function<void(QDialog&)> RunModal = [](QDialog& d) { d.exec(); };
  // Called at the end of the close: the program ends with its window.
  std::function<void()> OnClosed;
  // Presentation stepping.
  void StepNext();
  void StepBack();
  void SkipRunningTransition();
  // The presentation bar's commands.
  void ActPlayExecute();
  void ActPauseExecute();
  void ActBackExecute();
  void ActNextExecute();
  void ActCloseExecute();
  // A signal asked the program to end: the normal close, without the parts
  // that wait for a person (exit address, banner) and without storing settings.
  void EndBySignal();
  // The package has a Flash section and no Flash player could be made.
  bool FlashControlMissing() const { return flashMissing_; }
  // Drawn into a screensaver daemon's window: the daemon owns input and focus.
  bool InHackMode() const { return flags.InHack(); }

  void ShowVideoItem(int index, const LoadResult& r);
  // Every monitor's display in the system's order, the main window first.
  std::vector<TImage32*> MonitorImages() const;

  // The set of monitors changed: windows follow it, the show goes on.
  void MonitorsChanged();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The constructor's wiring, by concern: the movie panel's callbacks, the
  // presentation bar, the monitor windows, the transition worker's targets.
  void WireMovies();
  void MakePresPanel();
  void WireMonitorWindows();
  void WireTransitions();
  void FormShow();
  void FormHide();
  void FormClose();
  void FormDestroy();
  void ScreenSaverMainSaverActive();
  void ScreenSaverPreviewActive();
  void ScreenSaverConfigBoxActive();
  void StartShow();
  void FormCreateHack(const RunModeChoice& choice);
  // The window's own size follows the foreign window's; gone, the program ends.
  void HostWatchTimerTimer();
  void FollowHostSize(QSize size);
  // A failure the Windows host reports in a message box; a hack writes one
  // line on stderr and draws the text in its window, staying until ended.
  void ReportFailure(const QString& text, MessageBoxes::Icon icon);
  void StopMedia();
  // The monitor windows follow the system's monitors.
  void SyncMonitorWindows();
  void ShowMainOn(QRect area);
  // The background at a display's size, with the show's current colours,
  // gradient and picture (one pixel when it is one colour); and a copy of
  // one with the logo on it at the display's size.
  QImage PaintedBackground(QSize size);
  // The desktop as it was before the show covered it: taken once, at its
  // first use. Null when the system gives none.
  const QImage& DesktopCopy();
  QImage WithLogo(const QImage& background, QSize size) const;
  int ItemDisplays() const;
  bool DeactivateScrSaver(QEvent* event);
  void FlashInputReceived(FlashInput in);
  // One input message, from the window's events or the Flash host's;
  // eventAt: where the event itself says the pointer is.
  void TakeInput(InputSource in, std::optional<QPoint> eventAt);
  void Terminate();
  void ShowFlashItem(int index, const LoadResult& r);
  // A movie's background and logo show at once, without a transition; the
  // movie plays in the panel above them.
  void ShowMovieFrame(const QImage& frame);
  void MovieShown(int index);
  // The item the sequencer will show next, made ready while this one shows.
  void PrepareNext();
  // Asks the desktop again when its answer matters; the show's next
  // transition follows.
  void FollowMotionPreference();
  // The slide timer's interval, lengthened when the last change of the
  // screen was too recent for another.
  int PacedInterval(int ms);
  int64_t NowMs() const;
  int32_t RandomBelowN(int32_t n);
  LoadContext MakeLoadContext();
  SlideTimerInput TimerInput() const;
  QString Caption() const;
  // What the sound asks of the show.
  const Package* ShowPackage() const override { return &package; }
  const std::vector<std::string>* OwnMusicList() const override {
    return state_.useCustomPlaylist ? &state_.customPlaylist : nullptr;
  }
  int32_t Random(int32_t n) override { return RandomBelowN(n); }
  const std::string& ProgramFile() const override { return programFileName_; }

  // Tests look at the state through their one access point.
  friend struct TSSWindowTestAccess;

  // Polls the foreign window the show is drawn into (preview, hack mode).
  TTimer HostWatchTimer;
  RunFlags flags;
  TransitionState transition;        // shared with the transition worker
  Package package;                   // the header doubles as the live settings
  bool reduceMotionOption_ = false;  // --reduce-motion
  // SndPlay and EnterSndPlay with the music list and the item sounds.
  TShowSound Sound{nullptr, nullptr};
  VideoItem video;  // MPlay and VideoPlaying

  TTimer Timer;
  TImage32* Image32 = nullptr;
  QLabel* PrImage = nullptr;
  QWidget* PanelDisplay = nullptr;
  TPresPanel* PresPanel = nullptr;
  FlashItem flash;  // FlashPlayer, FlashPlaying and FlashTimer
  TConfigPanel* CfgBox = nullptr;
  // The package's strings name CfgBox's controls (once ConfigBox() made it).
  bool controlsRenamed_ = false;
  QImage BackgroundBitmap;
  QImage BackgroundPicture;  // the package's, placed on every repaint of the background
  std::optional<QImage> desktopCopy_;
  std::unique_ptr<TScreenSaver> ScreenSaver;
  ItemLoader loader;

  Platform platform_;
  QString programFile_;
  std::string programFileName_;  // the same, for the package readers
  QStringList arguments_;
  WindowLife life_;
  bool flashMissing_ = false;
  bool filterInstalled_ = false;
  bool bannerCreated_ = false;
  unsigned long long hostWindow_ = 0;  // the foreign window we are a child of
  QSize pendingHostSize_;              // applied when the running transition ends
  // The windows of the monitors after the first.
  TMonitorWindows monitors_{Image32, BackgroundBitmap};
  bool monitorsWatched_ = false;
  TImage32* gifTarget_ = nullptr;         // the display that received the last picture
  TImage32* transitionTarget_ = nullptr;  // the display the running transition paints

  // The running show's settings and sequence, shared by the concerns' files.
  struct ShowState {
    std::string effects;             // the Effect setting held in memory
    bool useCustomPlaylist = false;  // rbPlayMyOwn
    std::vector<std::string> customPlaylist;
    int32_t motion = 0;         // the Motion setting
    bool reduceMotion = false;  // every transition is the calm crossfade
    bool motionWatched = false;
    FlashPacer pacer;
    std::unique_ptr<ItemSequencer> sequencer;
    PrepareAhead prepareAhead;  // holds copies only; stopped before the scratch folder goes
    QPoint startPoint;
    // Under Wayland the start point is the first position an event reports.
    bool startPointKnown = true;
    std::mt19937 rng;
    // Declared last: destroyed first, so no worker outlives what it paints.
    std::unique_ptr<TransitionHost> transitionHost;
  };
  // The one random source every part of the show draws from.
  const RandomBelow random_ = [this](int32_t n) { return RandomBelowN(n); };
  // Declared last, for its transition host.
  ShowState state_;
};

}  // namespace saver
