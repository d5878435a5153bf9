// The presentation bar of a stand-alone show: five buttons (Play, Pause,
// Back, Next, Close) on a small raised panel near the bottom of the screen,
// brought up by a mouse move and hidden again by its timer.
#pragma once

#include <QAction>
#include <QFrame>
#include <QPixmap>
#include <QPoint>

#include <functional>

#include "platform/timer.h"

namespace saver {

class TPresPanel : public QFrame {
 public:
  static constexpr int kWidth = 193;
  static constexpr int kHeight = 41;
  static constexpr int kImageSize = 28;
  static constexpr int kBottomGap = 20;

  TPresPanel(QWidget* parent, bool manualTimers);

  // Centred, its bottom edge 20 pixels above the screen's.
  void Place(QSize screen);
  // A mouse move that counts: the bar comes up and its hide timer starts anew.
  void ShowBar();
  void PresPanelHideTimerTimer();

  // The cursor in the coordinates of the bar's rectangle (the window's).
  std::function<QPoint()> CursorPos;
  std::function<void(bool)> SetCursorVisible;

  // Images 0..4 of the actions: play, pause, back, next, close.
  static QPixmap PresImage(int index);

  QAction* ActPlay;
  QAction* ActPause;
  QAction* ActBack;
  QAction* ActNext;
  QAction* ActClose;
  TTimer PresPanelHideTimer;
};

}  // namespace saver
