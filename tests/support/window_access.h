// The tests' one way into the main window's state.
#pragma once

#include "app/ss_window.h"

namespace saver {

struct TSSWindowTestAccess {
  explicit TSSWindowTestAccess(const TSSWindow& window)
      : w(const_cast<TSSWindow&>(window)),
        HostWatchTimer(w.HostWatchTimer),
        flags(w.flags),
        transition(w.transition),
        package(w.package),
        effects(w.effects),
        useCustomPlaylist(w.useCustomPlaylist),
        customPlaylist(w.customPlaylist),
        Sound(w.Sound),
        MPlay(w.video.MPlay),
        VideoPlaying(w.video.VideoPlaying),
        Timer(w.Timer),
        Image32(w.Image32),
        PrImage(w.PrImage),
        PanelDisplay(w.PanelDisplay),
        PresPanel(w.PresPanel),
        flash(w.flash),
        CfgBox(w.CfgBox),
        SecondMonitorWindow(w.SecondMonitorWindow),
        SecondMonitorImage(w.SecondMonitorImage),
        BackgroundBitmap(w.BackgroundBitmap),
        BackgroundPicture(w.BackgroundPicture),
        ScreenSaver(w.ScreenSaver),
        loader(w.loader),
        sequencer(w.sequencer),
        prepareAhead(w.prepareAhead_),
        transitionHost(w.transitionHost_),
        startPoint(w.startPoint),
        reduceMotion(w.reduceMotion_),
        motion(w.motion_),
        rng(w.rng_) {}

  TSSWindow& w;
  TTimer& HostWatchTimer;
  RunFlags& flags;
  TransitionState& transition;
  Package& package;
  std::string& effects;
  bool& useCustomPlaylist;
  std::vector<std::string>& customPlaylist;
  TShowSound& Sound;
  std::unique_ptr<TMediaPlayer>& MPlay;
  bool& VideoPlaying;
  TTimer& Timer;
  TImage32*& Image32;
  QLabel*& PrImage;
  QWidget*& PanelDisplay;
  TPresPanel*& PresPanel;
  FlashItem& flash;
  TConfigPanel*& CfgBox;
  QWidget*& SecondMonitorWindow;
  TImage32*& SecondMonitorImage;
  QImage& BackgroundBitmap;
  QImage& BackgroundPicture;
  std::unique_ptr<TScreenSaver>& ScreenSaver;
  ItemLoader& loader;
  std::unique_ptr<ItemSequencer>& sequencer;
  PrepareAhead& prepareAhead;
  std::unique_ptr<TransitionHost>& transitionHost;
  QPoint& startPoint;
  bool& reduceMotion;
  int32_t& motion;
  std::mt19937& rng;
};

inline TSSWindowTestAccess Peek(const TSSWindow& w) { return TSSWindowTestAccess(w); }

}  // namespace saver
