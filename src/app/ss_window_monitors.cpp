/*
 * Keeps the show's windows and backgrounds matched to the displays, or to the host window they sit
 * in. monitors_ calls back here for backgrounds, logos and the question whether an image is still
 * being painted. Size changes come in through HostWatchTimerTimer or MonitorsChanged. While a
 * transition runs, ShowMainOn only parks the new size in pendingHostSize_, and RestartTimer
 * applies it at the transition's end.
 */
#include "app/ss_window.h"

#include "app/trace.h"
#include "slideshow/compose.h"
#include "platform/image_memory.h"
#include "platform/session.h"
#include "slideshow/background.h"

namespace saver {

void TSSWindow::WireMonitorWindows() {
  monitors_.PaintedBackground = [this](QSize size) { return PaintedBackground(size); };
  monitors_.WithLogo = [this](const QImage& background, QSize size) {
    return WithLogo(background, size);
  };
  monitors_.Painting = [this](const TImage32* image) {
    return transition.TransitionRunning && transitionTarget_ == image;
  };
  // An image that goes away must not stay the GIF's target, or the animation would go on drawing
  // through a dead pointer.
  monitors_.OnRetire = [this](const TImage32* image) {
    if (gifTarget_ != image) return;
    loader.gif.StopGif();
    gifTarget_ = nullptr;
  };
}

void TSSWindow::HostWatchTimerTimer() {
  const std::optional<QSize> size = platform_.desktop->ForeignWindowSize(hostWindow_);
  if (!size) {
    HostWatchTimer.SetEnabled(false);
    Trace("Host window gone");
    close();
    return;
  }
  // An empty size is ignored and the timer stays on, so a later tick can pick up the real one.
  if (*size != this->size() && !size->isEmpty()) FollowHostSize(*size);
}

void TSSWindow::FollowHostSize(QSize size) {
  if (!flags.InHack()) {
    resize(size);
    PrImage->setGeometry(rect());
    return;
  }
  ShowMainOn(QRect(pos(), size));
}

int TSSWindow::ItemDisplays() const { return flags.UseSecondMonitor ? monitors_.Count() : 1; }

std::vector<TImage32*> TSSWindow::MonitorImages() const { return monitors_.Images(); }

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
  // Grabbed once and kept, even when the grab came back null.
  if (!desktopCopy_) desktopCopy_ = platform_.desktop->GrabScreen();
  return *desktopCopy_;
}

QImage TSSWindow::WithLogo(const QImage& background, QSize size) const {
  QImage shown;
  // A plain background may be a single pixel here, so the full size is filled before the logo goes
  // on.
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
  if (life_.Closed()) return;
  monitors_.Sync(platform_.desktop->Monitors(), windowTitle(),
                 ColorFromRef(package.header.backgroundColor));
  // With fewer displays the index could lie past the last: when ItemDisplays() drops to 1, an
  // ItemDisplay of 1 becomes 0.
  if (loader.ItemDisplay >= ItemDisplays()) loader.ItemDisplay = ItemDisplays() - 1;
}

void TSSWindow::MonitorsChanged() {
  if (life_.Closed() || !flags.CoversMonitors()) return;
  const auto monitors = platform_.desktop->Monitors();
  if (!monitors.empty() && monitors.front() != geometry()) ShowMainOn(monitors.front());
  // Set before the sync, which limits ItemDisplay through ItemDisplays(), and that reads this
  // flag.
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
  // Only the position changed: the bitmap and its picture can stay.
  if (area.size() == Image32->bitmap().size()) return;
  Image32->setGeometry(0, 0, area.width(), area.height());
  Image32->SetBitmapSize(area.size(), palette().color(QPalette::Window));
  if (BackgroundBitmap.isNull()) return;
  BackgroundBitmap = PaintedBackground(area.size());
  Image32->DrawToBitmap(WithLogo(BackgroundBitmap, area.size()));
  Image32->Repaint();
}

}  // namespace saver
