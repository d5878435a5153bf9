// The tests' one way into the main window's state. Its controls are found
// by name in the widget tree, as any Qt client finds them; the monitor
// windows answer through their own class.
#pragma once

#include "app/ss_window.h"

namespace saver {

struct TSSWindowTestAccess {
  explicit TSSWindowTestAccess(const TSSWindow& window)
      : TSSWindowTestAccess(const_cast<TSSWindow&>(window)) {}
  explicit TSSWindowTestAccess(TSSWindow& w)
      : HostWatchTimer(w.HostWatchTimer),
        flags(w.flags),
        transition(w.transition),
        package(w.package),
        Sound(w.Sound),
        video(w.video),
        Timer(w.Timer),
        flash(w.flash),
        loader(w.loader),
        monitors(w.monitors_),
        state(w.state_) {}

  TTimer& HostWatchTimer;
  RunFlags& flags;
  TransitionState& transition;
  Package& package;
  TShowSound& Sound;
  VideoItem& video;  // MPlay and VideoPlaying
  TTimer& Timer;
  FlashItem& flash;
  ItemLoader& loader;
  const TMonitorWindows& monitors;
  TSSWindow::ShowState& state;
};

inline TSSWindowTestAccess Peek(const TSSWindow& w) { return TSSWindowTestAccess(w); }

// The window's controls, found by name among its children; CfgBox is null
// until the configuration panel is made.
struct WindowControls {
  TImage32* Image32;
  QLabel* PrImage;
  QWidget* PanelDisplay;
  TPresPanel* PresPanel;
  TConfigPanel* CfgBox;
};

inline WindowControls Controls(const TSSWindow& w) {
  const auto only = Qt::FindDirectChildrenOnly;
  return {w.findChild<TImage32*>("Image32", only), w.findChild<QLabel*>("PrImage", only),
          w.findChild<QWidget*>("PanelDisplay", only), w.findChild<TPresPanel*>("PresPanel", only),
          w.findChild<TConfigPanel*>("CfgBox", only)};
}

}  // namespace saver
