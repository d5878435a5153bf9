/*
 * Keeps a frameless window for each monitor after the first and tells which image and background
 * belong to a display number. Sync matches extra_ to the monitor list, retiring windows from the
 * end and then making or moving the others; entry i of extra_ stands for monitor i + 1. A window a
 * transition still paints is neither moved nor freed, and a retired one waits in retired_ for
 * FreeRetired. The callbacks are called unchecked, so they must be set before Sync.
 */
#include "app/monitor_windows.h"

#include "platform/session.h"
#include "slideshow/background.h"

namespace saver {

TMonitorWindows::TMonitorWindows(TImage32* const& main, const QImage& mainBackground)
    : main_(main), mainBackground_(mainBackground) {}

void TMonitorWindows::Sync(const std::vector<QRect>& monitors, const QString& title,
                           QColor background) {
  // An empty list counts as one monitor; without the test the unsigned subtraction would wrap
  // round.
  const size_t extra = monitors.size() > 1 ? monitors.size() - 1 : 0;
  while (extra_.size() > extra) {
    MonitorWindow m = extra_.back();
    extra_.pop_back();
    // Called before Painting is asked, so the answer already reflects whatever the callback
    // stopped.
    OnRetire(m.image);
    m.window->hide();
    if (Painting(m.image))
      retired_.push_back(m.window);
    else
      m.window->deleteLater();
  }
  for (size_t i = 0; i < extra; ++i) {
    const QRect area = monitors[i + 1];
    if (i == extra_.size()) {
      MonitorWindow m;
      m.window = new QWidget(nullptr, Qt::FramelessWindowHint | StayOnTopFlags());
      m.window->setWindowTitle(title);
      m.window->setMouseTracking(true);
      m.image = new TImage32(m.window);
      m.image->SetPaintsOnWindow(true);
      extra_.push_back(m);
    } else if (extra_[i].window->geometry() == area) {
      continue;
    } else if (Painting(extra_[i].image)) {
      continue;  // moved once the transition ends
    }
    MonitorWindow& m = extra_[i];
    PlaceOnMonitor(m.window, area);
    m.image->setGeometry(0, 0, area.width(), area.height());
    m.image->SetBitmapSize(area.size(), background);
    m.background = PaintedBackground(area.size());
    m.image->DrawToBitmap(WithLogo(m.background, area.size()));
    m.image->Repaint();
    m.window->show();
  }
}

void TMonitorWindows::FreeRetired() {
  for (QWidget* w : retired_) w->deleteLater();
  retired_.clear();
}

void TMonitorWindows::CloseAll() {
  for (MonitorWindow& m : extra_) {
    m.window->hide();
    m.window->deleteLater();
  }
  extra_.clear();
  FreeRetired();
}

void TMonitorWindows::FollowBackground(const PackageHeader& header, const QImage& picture) {
  for (MonitorWindow& m : extra_) {
    // Another size needs a painting of its own; at equal size the QImage assignment just shares
    // the main one's pixels.
    if (m.background.size() != mainBackground_.size())
      PaintBackgroundBitmap(m.background, header, QImage(), picture);
    else
      m.background = mainBackground_;
  }
}

// A number without an extra window, such as 3 with two monitors, falls back to the main image.
TImage32* TMonitorWindows::DisplayImage(int display) const {
  return Extra(display) ? extra_[size_t(display - 1)].image : main_;
}

const QImage& TMonitorWindows::DisplayBackground(int display) const {
  return Extra(display) ? extra_[size_t(display - 1)].background : mainBackground_;
}

std::vector<TImage32*> TMonitorWindows::Images() const {
  std::vector<TImage32*> out{main_};
  for (const MonitorWindow& m : extra_) out.push_back(m.image);
  return out;
}

}  // namespace saver
