// The media player the show uses for music, item sounds and videos: one file
// at a time, opened by its type, played from the start, with an end
// notification delivered on the user-interface thread.
#pragma once

#include <QSize>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace saver {

enum class TMPNotifyValue { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

class TMediaPlayer {
 public:
  virtual ~TMediaPlayer() = default;

  std::string FileName;
  // Set before a command: whether its end is reported. Play asks for it.
  bool Notify = false;
  // How the last notified command ended (UI thread).
  TMPNotifyValue NotifyValue = TMPNotifyValue::nvSuccessful;
  std::function<void()> OnNotify;

  // Opens FileName; false when it cannot be played (nothing stays open).
  virtual bool Open() = 0;
  // From the start; with Notify, OnNotify follows its end.
  virtual bool Play() = 0;
  // Stops and releases the file; an unfinished notified play ends aborted
  // when Notify is still set.
  virtual void Close() = 0;

  // Video: the natural size (empty for sound only), where it shows, and a
  // volume of 0 for a silent video.
  virtual QSize NaturalSize() const = 0;
  // The video fills this widget; null shows it nowhere.
  virtual void SetDisplay(QWidget* display) = 0;
  virtual void SetVolumeZero() = 0;

 protected:
  // For implementations: reports the end of a notified command.
  void Deliver(TMPNotifyValue value) {
    NotifyValue = value;
    Notify = false;
    if (OnNotify) OnNotify();
  }
};

class MediaPlayerFactory {
 public:
  virtual ~MediaPlayerFactory() = default;
  virtual std::unique_ptr<TMediaPlayer> Create() = 0;
};

// The system's players: mpv for sampled audio and video, FluidSynth for MIDI.
// nullOutputs: no sound device and no picture (tests and measurements);
// renderVideo draws the picture into the display all the same.
std::shared_ptr<MediaPlayerFactory> MakeSystemMediaPlayers(bool nullOutputs, bool renderVideo = false);

}  // namespace saver
