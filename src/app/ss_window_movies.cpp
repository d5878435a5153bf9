/*
 * Connects the Flash and video players to the panel they play in and puts movie items on the
 * screen. LoadImage hands a loaded item to ShowFlashItem or ShowVideoItem; both draw the still
 * frame first and then start the player. When a movie ends, its callback turns the slide timer on
 * again, which brings the next item.
 */
#include "app/ss_window.h"

#include "app/trace.h"

namespace saver {

void TSSWindow::WireMovies() {
  flash.factory = platform_.flash;
  flash.panelWindow = PanelDisplay;
  flash.PlacePanel = [this](const PanelBounds& b) {
    PanelDisplay->setGeometry(b.left, b.top, b.width, b.height);
  };
  // Raising the movie panel would cover the presentation bar, so a visible bar is raised after it.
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
  // These reuse the flash callbacks, which must therefore be assigned first.
  video.PlacePanel = flash.PlacePanel;
  video.ShowPanel = flash.ShowPanel;
  video.EnablePanel = flash.EnablePanel;
  video.OnMovieEnd = [this] {
    Timer.SetInterval(PacedInterval(1));
    Timer.SetEnabled(true);
  };
}

void TSSWindow::ShowMovieFrame(const QImage& frame) {
  // Movies play on the main monitor; the others get background and logo.
  for (int d = 1; d < ItemDisplays(); ++d) {
    TImage32* image = monitors_.DisplayImage(d);
    // Its own background, kept at its size and repainted with every item.
    image->DrawToBitmap(image->bitmap().size() == frame.size()
                            ? frame
                            : WithLogo(monitors_.DisplayBackground(d), image->bitmap().size()));
  }
  // Only the main image is repainted here; LoadImage repaints the others itself when there are no
  // items.
  Image32->DrawToBitmap(frame);
  Image32->Repaint();
}

void TSSWindow::MovieShown(int index) {
  // A negative value means no picture is up, and SetCurrentImageAsWallpaper then does nothing.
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
                       screen.width(), screen.height(), h.exitOnMouseMove, random_))
    return;
  MovieShown(index);
}

void TSSWindow::ShowVideoItem(int index, const LoadResult& r) {
  ShowMovieFrame(r.frame);
  const QSize screen = Image32->bitmap().size();
  // Set before ShowMovie, so a movie that starts at once finds it. The item counts as shown only
  // from that start.
  video.OnMovieStart = [this, index] {
    Timer.SetEnabled(false);
    MovieShown(index);
  };
  video.ShowMovie(r.videoFile, PanelDisplay, r.sizeMode, screen.width(), screen.height(),
                  package.header.videoSoundOff, package.items.size() == 1, random_);
}

void TSSWindow::StopMedia() {
  loader.gif.StopGif();
  video.Stop();
  Sound.StopMusic();
  Sound.StopEnterSound();
}

}  // namespace saver
