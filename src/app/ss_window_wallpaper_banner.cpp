/*
 * Puts the shown picture on the desktop as wallpaper and shows the exit banner when the show ends.
 * Both take their data from the program file. A wallpaper failure is told on the screen and on
 * stderr, while a banner that cannot be extracted or decoded is left out without a word.
 */
#include "app/ss_window.h"

#include <QPainter>

#include <cstdio>

#include "base/text.h"
#include "package/extract.h"
#include "slideshow/picture_decode.h"
#include "slideshow/wallpaper.h"
#include "ui/exit_banner.h"

namespace saver {

void TSSWindow::SetCurrentImageAsWallpaper() {
  // Negative while a movie is up, so there is no picture to set.
  if (loader.ShownPicture < 0) return;
  // The note stays until the next picture; a failure's note takes its place.
  const QImage shown = Image32->bitmap().copy();
  auto showNote = [&](const QString& text) {
    QImage note = shown;
    {
      QPainter p(&note);
      p.setPen(Qt::white);
      // The rectangle starts at the top of the text, so taking off the ascent puts the first
      // baseline near 200: an ascent of 12 gives a top of 188.
      const int lineTop = 200 - p.fontMetrics().ascent();
      // Leaves 100 pixels free on each side, 600 for text on a picture 800 wide; the lower limit
      // keeps narrow pictures from giving a zero or negative width.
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
  if (bannerCreated_ || !flags.CoversMonitors() || life_.BySignal()) return;
  const PackageHeader& h = package.header;
  if (h.exitBannerPackedSize <= 0) return;
  // Set before the steps that can fail, so a broken banner is not tried again.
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
  // banner is a local captured by reference, so this handler is good only while RunModal below
  // keeps it alive.
  banner.imgBanner->OnClick = [this, &banner, url] {
    if (!url.isEmpty()) platform_.desktop->OpenAddress(url);
    banner.close();
  };
  RunModal(banner);
}

}  // namespace saver
