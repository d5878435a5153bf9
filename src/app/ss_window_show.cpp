/*
 * Runs the show: reads the package, loads item after item and starts the transitions between them.
 * Each TimerTimer tick loads the item at the sequencer's counter, moves the counter on, sets the
 * timer from TimerInput() and has PrepareNext load ahead. When a transition's thread ends,
 * RestartTimer turns the timer on again if the show is advancing, applies what had to wait and
 * prepares the next item. ReadData must come before StartShow, which builds the sequencer from the
 * package header.
 */
#include "app/ss_window.h"

#include <QApplication>

#include <cstdio>

#include "app/show_reading.h"
#include "app/trace.h"
#include "base/text.h"
#include "package/extract.h"
#include "platform/image_memory.h"
#include "slideshow/background.h"
#include "slideshow/compose.h"
#include "slideshow/item_kind.h"
#include "ui/stored_settings.h"

namespace saver {
namespace {

constexpr int32_t kSlideFramePeriodMs = 9;

}  // namespace

void TSSWindow::WireTransitions() {
  // The host and the GIF player know nothing of the target image, so each callback looks up the
  // current pointer and draws nothing when it is null.
  state_.transitionHost = std::make_unique<TransitionHost>(
      transition, [this](const QImage& picture, QRect source, QRect target) {
        if (transitionTarget_) transitionTarget_->PaintSurface(target, picture, source, true);
      });
  state_.transitionHost->Compose = [this](const QRegion& changed,
                                          const PaintTarget::ComposeFn& compose) {
    if (transitionTarget_) transitionTarget_->ComposeSurface(changed, compose);
  };
  state_.transitionHost->OnFrameEnd = [this] {
    if (transitionTarget_) transitionTarget_->ShowPainted();
  };
  loader.gif.DrawFrame = [this](const QImage& composed, const QRect& dirty) {
    if (gifTarget_) gifTarget_->PaintRect(dirty, composed);
  };
}

void TSSWindow::FollowMotionPreference() {
  // The desktop is asked only when its answer can change the outcome.
  const bool desktopMatters = ReduceMotion(state_.motion, reduceMotionOption_, true) !=
                              ReduceMotion(state_.motion, reduceMotionOption_, false);
  bool desktop = false;
  if (desktopMatters && platform_.motion) {
    desktop = DesktopReducesMotion(platform_.motion->Read());
    // Watched once only: the callback runs this method again, which would otherwise add another
    // watcher at every change.
    if (!state_.motionWatched) {
      state_.motionWatched = true;
      platform_.motion->Watch(this, [this] {
        if (!life_.Closed()) FollowMotionPreference();
      });
    }
  }
  state_.reduceMotion = ReduceMotion(state_.motion, reduceMotionOption_, desktop);
}

void TSSWindow::StartShow() {
  PackageHeader& h = package.header;
  FollowMotionPreference();
  state_.sequencer = std::make_unique<ItemSequencer>(
      SequenceSettings{h.itemCount, h.displayOrder, h.firstItemIsIntro}, random_);
  Sound.StartMusic();
  if (state_.sequencer->StartShow()) state_.effects.clear();
  if (h.startOnDesktop) loader.SkipTransitionOnce = true;
  LoadImage(state_.sequencer->ItemCounter(), h.startOnDesktop);
  state_.pacer.Changed(NowMs());
  // After a desktop opening the counter stays where it is, so the first tick loads this same item
  // as a normal one.
  if (!h.startOnDesktop && state_.sequencer->ChooseNextCounter()) state_.effects.clear();
  const TimerSetting t = ShowStartTimer(TimerInput());
  Timer.SetInterval(PacedInterval(t.intervalMs));
  Timer.SetEnabled(t.enabled);
  // TimerInput() passes this flag to ShowStartTimer, so it can be cleared only after the start
  // timer is set.
  h.startOnDesktop = false;
  PrepareNext();
}

void TSSWindow::PrepareNext() {
  // While a transition paints, its end asks again: the worker would only
  // slow its frames down.
  if (!state_.sequencer || life_.Closed() || flags.Previewing() || transition.TransitionRunning)
    return;
  const int32_t index = state_.sequencer->ItemCounter();
  if (!CanPrepareAhead(index, package)) {
    state_.prepareAhead.Discard();
    return;
  }
  // Built from the same context and overlays as the key in LoadImage. If the display, size or
  // background changes in between, that key may no longer fit and the item is loaded there afresh.
  state_.prepareAhead.Request(index, MakeLoadContext(), loader.overlays);
}

// Reads into a local PreparedShow, then moves the parts into the window. When the file cannot be
// opened, the window keeps its old package. On other failures the flags in show tell how far the
// reading came, so the parts already read, such as the title, are in place before the failure is
// reported.
bool TSSWindow::ReadData(bool settingsOnly) {
  PreparedShow show;
  const ShowReading reading = ReadShow(programFileName_, *platform_.settings, settingsOnly, random_,
                                       show);
  if (reading == ShowReading::CannotOpen) {
    // Not the package's fault: the start ends with the system's own report.
    ReportFailure("Cannot open " + programFile_, MessageBoxes::Icon::Error);
    return false;
  }
  package = std::move(show.package);
  state_.effects = std::move(show.effects);
  state_.useCustomPlaylist = show.useCustomPlaylist;
  state_.motion = show.motion;
  state_.customPlaylist = std::move(show.customPlaylist);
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
    // Needs the header, BackgroundPicture and the desktop copy settled above. Painted any earlier,
    // it would show the old package's background or a desktop that could not be grabbed.
    BackgroundBitmap = PaintedBackground(Image32->bitmap().size());
  }
  if (show.complete) {
    loader.overlays = std::move(show.overlays);
    Sound.CurrentMelody = 0;
  }
  if (flags.Presenting()) {
    // A presentation ends only with Esc.
    PackageHeader& h = package.header;
    // TakeInput reads these header flags at every input. The override has to follow the package
    // assignment above, which brings in the package's own values.
    h.exitOnMouseMove = h.exitOnMouseButton = h.exitOnKeyboard = false;
    h.exitOnEscape = true;
  }
  if (reading == ShowReading::Read) return true;
  if (!flags.InHack()) SetCursorVisible(true);
  ReportFailure(FromLatin1(kReadDataFailureText), MessageBoxes::Icon::Error);
  return false;
}

// A snapshot of what the timer rules depend on. Callers take it after LoadImage, which may have
// started a transition or a movie.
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

// Describes the next load: where it goes, at what size and over which background. It points into
// package and monitors_ instead of copying, so it must not outlive them. The display is chosen
// first, because the frame size and the background are looked up by it.
LoadContext TSSWindow::MakeLoadContext() {
  LoadContext ctx;
  ctx.package = &package;
  ctx.programFile = programFile_.toStdString();
  ctx.itemDisplays = ItemDisplays();
  ctx.display = NextItemDisplay(loader.ItemDisplay, ctx.itemDisplays);
  ctx.keepPicture = ctx.itemDisplays > 1;  // the first picture is composed for each
  ctx.frameSize = monitors_.DisplayImage(ctx.display)->bitmap().size();
  ctx.background = &monitors_.DisplayBackground(ctx.display);
  ctx.grabDesktop = [this] { return DesktopCopy(); };
  ctx.random = random_;
  return ctx;
}

// Loads one item and shows it as a movie, at once, or through a transition; a negative index means
// there are no items. The background is renewed first, since the context and the key for the
// prepared picture are built on it.
void TSSWindow::LoadImage(int index, bool desktopOpening) {
  if (RepaintBackgroundForItem(BackgroundBitmap, package.header, BackgroundPicture, random_))
    monitors_.FollowBackground(package.header, BackgroundPicture);
  if (index >= 0) flash.FlashPlaying = false;
  video.GiveUpLoading();
  const LoadContext ctx = MakeLoadContext();
  // Taken only when made for exactly this load; otherwise loaded here.
  std::optional<PreparedPicture> prepared = state_.prepareAhead.Take(
      KeyOfLoad(index, ctx, loader.overlays));
  LoadResult r = loader.LoadImage(index, desktopOpening, ctx, prepared ? &*prepared : nullptr);
  // The result is out, so the prepared picture's memory is given back before the painting starts.
  prepared.reset();
  if (!r.flashFile.empty()) ShowFlashItem(index, r);
  if (!r.videoFile.empty()) ShowVideoItem(index, r);
  if (index < 0 && !flags.Previewing()) {
    // No items: the background and the logo stay up, on every monitor.
    if (!BackgroundBitmap.isNull()) {
      ShowMovieFrame(WithLogo(BackgroundBitmap, Image32->bitmap().size()));
      for (int d = 1; d < ItemDisplays(); ++d) monitors_.DisplayImage(d)->Repaint();
    }
  }
  if (!r.show) return;
  TImage32* target = monitors_.DisplayImage(r.display);
  gifTarget_ = target;
  // The frame becomes the bitmap without a copy; the old bitmap, when the
  // screen shows exactly it, is the transition's old picture.
  const QImage shownBefore = target->SwapBitmap(r.frame);
  // r.soundIndex is the index of an item, not of a sound: a value of 2 loads the sound named by
  // items[2].soundIndex. Negative means no enter sound, and an index past the last item is
  // ignored.
  if (r.soundIndex >= 0 && !package.header.muteSounds && !flags.Previewing() &&
      size_t(r.soundIndex) < package.items.size())
    Sound.LoadEnterSound(package.items[size_t(r.soundIndex)].soundIndex);
  if (r.atOnce) {
    target->PaintSurface(QRect(QPoint(0, 0), r.frame.size()), r.frame, r.frame.rect());
    // The first picture goes to every display that takes items, each
    // composed at its own size.
    for (int d = 0; d < ItemDisplays(); ++d) {
      TImage32* image = monitors_.DisplayImage(d);
      if (image == target) continue;
      // With both displays at 1920x1080 the same frame serves twice; one at 1280x1024 gets its own
      // from ComposeFor. If that yields nothing, the display keeps what it has.
      QImage frame = image->bitmap().size() == r.frame.size()
                         ? r.frame
                         : loader.ComposeFor(image->bitmap().size(), monitors_.DisplayBackground(d),
                                             ctx);
      if (frame.isNull()) continue;
      image->DrawToBitmap(frame);
      image->Repaint();
    }
    if (loader.IsGifItem) loader.gif.AnimateGif();
    return;
  }
  const std::string& selection = r.useOwnEffects ? r.effects : state_.effects;
  const int32_t speed = r.useOwnEffects ? r.speed : package.header.effectSpeed;
  // Reduced motion: only the crossfade, at one calm pace, for every item.
  const int32_t effect = state_.reduceMotion ? CalmEffect(selection)
                                             : RandomEffect(selection, random_);
  const int32_t frames = state_.reduceMotion ? kCalmFrameCount
                                             : FrameCountFor(target->width(), speed);
  // Set before the transition starts, because its frames are painted through this pointer.
  // monitors_.Painting compares against it too, to tell whether an image is still in use.
  transitionTarget_ = target;
  target->OwnSurface();
  // Without a usable old bitmap the target's surface serves as the old picture. If a thread comes
  // back, its end calls RestartTimer, which also starts a GIF's animation; without one, nothing
  // would call it, hence the branch below.
  if (TTransThread* t = saver::RunTransition(*state_.transitionHost,
                                             shownBefore.isNull() ? target->surface() : shownBefore,
                                             r.frame, effect, kSlideFramePeriodMs, frames))
    t->OnTerminate = [this] { RestartTimer(); };
  else if (loader.IsGifItem)
    loader.gif.AnimateGif();  // no transition: the animation starts at once
}

// Shows the package's small preview picture in PrImage in place of the show. If the header cannot
// be read or the picture does not decode, the window stays as it is.
void TSSWindow::LoadPreviewImage() {
  PackageReader reader;
  PackageHeader h;
  if (!reader.Open(programFile_.toStdString()) || !reader.ReadHeader(h) || h.previewImageSize <= 0)
    return;
  const std::string file = ScratchFile(kScratchPreview);
  // The package ends the file, and the preview follows the Flash control at its front. A file of
  // 10000 bytes with a package of 6000 and a control of 1500 gives 10000 - 6000 + 1500 = 5500.
  const int64_t start = reader.fileSize() - h.packageSize + h.flashControlSize;
  reader.Close();
  ExtractEntry(programFile_.toStdString(), file, false, start, 0, h.previewImageSize);
  const QImage picture(QString::fromStdString(file));
  // The picture is in memory by now, so the scratch file goes whether or not it decoded.
  std::remove(file.c_str());
  if (picture.isNull()) return;
  PrImage->setPixmap(QPixmap::fromImage(picture));
  PrImage->setGeometry(rect());
  PrImage->show();
  Image32->hide();
}

void TSSWindow::TimerTimer() {
  // Once the end is requested, no further item is loaded.
  if (transition.FinishRequested) {
    FinishScreenSaver(true);
    return;
  }
  Timer.SetEnabled(false);
  // Stopped before the load, which may point gifTarget_ at another display: a late frame of the
  // old GIF would land there.
  loader.gif.StopGif();
  if (flash.FlashPlaying) {
    Trace("Flash item closed");
    flash.CloseAndStopFlash();
    Image32->Repaint();
    for (TImage32* image : MonitorImages())
      if (image != Image32) image->Repaint();
  }
  if (flags.Previewing())
    LoadPreviewImage();
  else
    LoadImage(state_.sequencer ? state_.sequencer->ItemCounter() : -1, false);
  state_.pacer.Changed(NowMs());
  // Moved on after the load, so the counter names the item that PrepareNext loads ahead and the
  // next tick shows.
  if (state_.sequencer && state_.sequencer->ChooseNextCounter()) state_.effects.clear();
  const TimerSetting t = SlideTickTimer(TimerInput());
  Timer.SetInterval(PacedInterval(t.intervalMs));
  Timer.SetEnabled(t.enabled);
  PrepareNext();
}

// Runs when a transition's thread has ended and catches up on what had to wait for it: freeing
// retired images, a parked size and changed monitors. The slide timer comes on only while the show
// is advancing, so a paused presentation stays on its picture.
void TSSWindow::RestartTimer() {
  Trace("Restart Timer");
  if (flags.Advancing()) Timer.SetEnabled(true);
  monitors_.FreeRetired();
  if (!transition.FinishRequested) {
    // The size is valid only if ShowMainOn was called during the transition. Calling it again now
    // resizes the bitmap and clears the parked size.
    if (pendingHostSize_.isValid()) ShowMainOn(QRect(pos(), pendingHostSize_));
    if (!flags.InForeignWindow()) SyncMonitorWindows();
  }
  if (transition.FinishRequested) {
    FinishScreenSaver(true);
    DisplayExitBanner();
    return;
  }
  if (loader.IsGifItem) loader.gif.AnimateGif();
  PrepareNext();
}

}  // namespace saver
