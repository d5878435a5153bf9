// The media player the show uses for music, item sounds and videos: one file
// at a time, opened by its type, played from the start, with an end
// notification delivered on the user-interface thread. Opening is
// asynchronous: the user-interface thread never waits for a file to load.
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
  // How an Open that returned true ended: once, on the UI thread, unless a
  // Close or another Open came first. false leaves nothing open.
  std::function<void(bool)> OnOpen;

  // Starts opening FileName; false when it cannot even start (nothing is
  // open and no OnOpen follows).
  virtual bool Open() = 0;
  // From the start; with Notify, OnNotify follows its end. Asked while the
  // file still loads, the play starts once it has loaded, and a file that
  // then fails ends a notified play with nvFailure.
  virtual bool Play() = 0;
  // Stops and releases the file; an unfinished notified play ends aborted
  // when Notify is still set.
  virtual void Close() = 0;

  // Video: the natural size (empty for sound only and until the file has
  // loaded), where it shows, and a volume of 0 for a silent video.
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
  // Reports how an asynchronous open ended; the handler may open again.
  void ReportOpen(bool ok) {
    const auto handler = OnOpen;
    if (handler) handler(ok);
  }
};

class MediaPlayerFactory {
 public:
  virtual ~MediaPlayerFactory() = default;
  virtual std::unique_ptr<TMediaPlayer> Create() = 0;
};

// The system's players: mpv for sampled audio and video, FluidSynth for MIDI.
// They live in a plug-in that is loaded, on a thread of its own, at the first
// Open: a show without sound or video never maps the media libraries.
// nullOutputs: no sound device and no picture (tests and measurements);
// renderVideo draws the picture into the display all the same.
std::shared_ptr<MediaPlayerFactory> MakeSystemMediaPlayers(bool nullOutputs,
                                                           bool renderVideo = false);

}  // namespace saver
