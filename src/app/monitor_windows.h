// Windows for the monitors after the first, made, moved or retired to match
// the system's monitors; each shows the background with the logo until a
// picture reaches it. Display 0 is the main window's image, the others are
// these windows' in the system's order.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/image32.h"
#include "package/package_format.h"

namespace saver {

class TMonitorWindows {
 public:
  // main: the main window's display and its background, owned by the window.
  TMonitorWindows(TImage32* const& main, const QImage& mainBackground);
  TMonitorWindows(const TMonitorWindows&) = delete;
  TMonitorWindows& operator=(const TMonitorWindows&) = delete;

  // The background at a display's size, and a copy of one with the logo.
  std::function<QImage(QSize)> PaintedBackground;
  std::function<QImage(const QImage&, QSize)> WithLogo;
  // Whether the running transition paints this display: its window is not
  // moved or freed while it does.
  std::function<bool(const TImage32*)> Painting;
  // A display is about to go: whatever draws into it stops.
  std::function<void(const TImage32*)> OnRetire;

  // monitors: the system's, the main window's first.
  void Sync(const std::vector<QRect>& monitors, const QString& title, QColor background);
  // The running transition ended: the windows it painted in vain go.
  void FreeRetired();
  // The show closes: every window goes, later (the close may come from an
  // event one of them is handling).
  void CloseAll();
  // The main background was painted anew: the others follow it.
  void FollowBackground(const PackageHeader& header, const QImage& picture);

  int Count() const { return 1 + int(extra_.size()); }
  TImage32* DisplayImage(int display) const;
  const QImage& DisplayBackground(int display) const;
  // Every monitor's display in the system's order, the main one first.
  std::vector<TImage32*> Images() const;
  QWidget* SecondMonitorWindow() const { return extra_.empty() ? nullptr : extra_[0].window; }
  TImage32* SecondMonitorImage() const { return extra_.empty() ? nullptr : extra_[0].image; }

 private:
  struct MonitorWindow {
    QWidget* window = nullptr;
    TImage32* image = nullptr;
    QImage background;  // at the monitor's size
  };
  bool Extra(int display) const { return display > 0 && size_t(display) <= extra_.size(); }

  TImage32* const& main_;
  const QImage& mainBackground_;
  std::vector<MonitorWindow> extra_;
  // Windows of monitors that went while a transition painted them: hidden,
  // freed when it ends.
  std::vector<QWidget*> retired_;
};

}  // namespace saver
