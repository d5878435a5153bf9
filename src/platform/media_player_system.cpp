// The system's media players.
// Implements: sampled audio and video through libmpv (its events and frames
// are only posted to the UI thread, which does the work); MIDI through
// FluidSynth with the General MIDI soundfont.
// Built as the plug-in saver-media.so; the program loads it when a show first
// opens a file (see media_player_loader.cpp).
// Leaves out: a separate video window of the player's own (video is always
// drawn into the display it is given).
#include <clocale>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <fluidsynth.h>
#include <mpv/client.h>
#include <mpv/render.h>

#include "platform/media_plugin.h"
#include "platform/ui_wake.h"

namespace saver {
namespace {

std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool IsMidi(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".mid" || ext == ".midi" || ext == ".rmi";
}

// Where a video shows: the last frame mpv rendered, scaled by mpv itself to
// the widget's size.
class VideoView : public QWidget {
 public:
  explicit VideoView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QImage frame;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (frame.isNull())
      p.fillRect(rect(), Qt::black);
    else
      p.drawImage(rect(), frame);
  }
};

// One open file at a time; the handle is kept from file to file, so the
// next track starts without setting the player up again.
class MpvBackend {
 public:
  MpvBackend(bool nullOutputs, bool renderVideo, std::function<void(TMPNotifyValue)> ended)
      : nullOutputs_(nullOutputs),
        renderVideo_(renderVideo || !nullOutputs),
        ended_(std::move(ended)) {
    // A backstop for the end event: the end is also read from the player
    // while it plays, so a track whose event went astray still ends.
    watch_.setInterval(250);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      int eof = 0;
      if (mpv_ && playing_ && mpv_get_property(mpv_, "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0 &&
          eof)
        Ended(TMPNotifyValue::nvSuccessful);
    });
    // A file that neither loads nor fails in this time is given up.
    loadGuard_.setSingleShot(true);
    loadGuard_.setInterval(10000);
    QObject::connect(&loadGuard_, &QTimer::timeout, [this] {
      if (loading_) LoadEnded(false);
    });
  }
  ~MpvBackend() {
    if (starting_.valid()) {
      // Started() never ran: the handle is still the thread's result.
      if (mpv_handle* mpv = starting_.get()) mpv_terminate_destroy(mpv);
    }
    Destroy();
  }

  // Starts loading path; `opened` follows on the UI thread once mpv has
  // loaded it or given up on it (not after a Stop). The first file waits
  // for mpv to start, which it does on a thread of its own.
  bool Open(const std::string& path, std::function<void(bool)> opened) {
    if (broken_) return false;
    Stop();
    opened_ = std::move(opened);
    if (!mpv_) {
      waitingPath_ = path;
      waiting_ = true;
      if (!starting_.valid()) StartMpv();
      return true;
    }
    if (Load(path)) return true;
    opened_ = nullptr;
    return false;
  }

  bool Load(const std::string& path) {
    // What the queue still holds belongs to files before this one.
    while (mpv_wait_event(mpv_, 0)->event_id != MPV_EVENT_NONE) {
    }
    const char* load[] = {"loadfile", path.c_str(), "replace", nullptr};
    int yes = 1;
    mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &yes);
    mpv_node result{};
    if (mpv_command_ret(mpv_, load, &result) < 0) return false;
    // The entry's id tells this file's end from the end of the one it replaced.
    entry_ = -1;
    if (result.format == MPV_FORMAT_NODE_MAP)
      for (int i = 0; i < result.u.list->num; ++i)
        if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
            result.u.list->values[i].format == MPV_FORMAT_INT64)
          entry_ = result.u.list->values[i].u.int64;
    mpv_free_node_contents(&result);
    loading_ = true;
    loadGuard_.start();
    return true;
  }

  bool Play() {
    if (!mpv_ || !loaded_) return false;
    const char* seek[] = {"seek", "0", "absolute", "exact", nullptr};
    mpv_command(mpv_, seek);
    playing_ = true;
    watch_.start();
    int no = 0;
    return mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &no) >= 0;
  }

  void Stop() {
    playing_ = false;
    watch_.stop();
    loaded_ = false;
    loading_ = false;
    waiting_ = false;
    opened_ = nullptr;
    loadGuard_.stop();
    if (!mpv_) return;
    const char* stop[] = {"stop", nullptr};
    mpv_command(mpv_, stop);
    if (view_) {
      view_->frame = QImage();
      view_->update();
    }
  }

  QSize NaturalSize() const {
    if (!mpv_ || !loaded_) return {};
    int64_t w = 0, h = 0;
    if (mpv_get_property(mpv_, "width", MPV_FORMAT_INT64, &w) < 0 ||
        mpv_get_property(mpv_, "height", MPV_FORMAT_INT64, &h) < 0)
      return {};
    return QSize(int(w), int(h));
  }

  void SetDisplay(QWidget* display) {
    delete view_.data();
    view_ = nullptr;
    if (!display) return;
    view_ = new VideoView(display);
    view_->setGeometry(display->rect());
    view_->show();
  }

  void SetVolumeZero() {
    if (!mpv_) return;
    double zero = 0;
    mpv_set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &zero);
  }

  bool Playing() const { return playing_; }

 private:
  // mpv_initialize takes its time: it runs on a thread of its own, and the
  // UI thread hears of its end through a queued call.
  void StartMpv() {
    // mpv reads numbers with the C locale only.
    std::setlocale(LC_NUMERIC, "C");
    const bool nullOutputs = nullOutputs_, renderVideo = renderVideo_;
    starting_ = std::async(std::launch::async, [this, nullOutputs, renderVideo] {
      mpv_handle* mpv = mpv_create();
      if (mpv) {
        mpv_set_option_string(mpv, "terminal", "no");
        mpv_set_option_string(mpv, "config", "no");
        mpv_set_option_string(mpv, "idle", "yes");
        mpv_set_option_string(mpv, "keep-open", "yes");
        mpv_set_option_string(mpv, "osc", "no");
        mpv_set_option_string(mpv, "input-default-bindings", "no");
        mpv_set_option_string(mpv, "ytdl", "no");
        mpv_set_option_string(mpv, "sub-auto", "no");
        mpv_set_option_string(mpv, "audio-display", "no");
        mpv_set_option_string(mpv, "vo", renderVideo ? "libmpv" : "null");
        if (nullOutputs) mpv_set_option_string(mpv, "ao", "null");
        // Without a sound device a track still takes its time, silently, so
        // the music goes on in order rather than failing at once.
        mpv_set_option_string(mpv, "audio-fallback-to-null", "yes");
        if (mpv_initialize(mpv) < 0) {
          mpv_terminate_destroy(mpv);
          mpv = nullptr;
        }
      }
      // The destructor waits for this thread, so started_ is still there.
      started_.Post();
      return mpv;
    });
  }

  void Started() {
    if (mpv_ || !starting_.valid()) return;
    mpv_ = starting_.get();
    if (!mpv_) {
      broken_ = true;
    } else {
      mpv_observe_property(mpv_, 1, "eof-reached", MPV_FORMAT_FLAG);
      if (renderVideo_) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&render_, mpv_, params) >= 0)
          mpv_render_context_set_update_callback(render_, &MpvBackend::Wakeup, this);
      }
      mpv_set_wakeup_callback(mpv_, &MpvBackend::Wakeup, this);
    }
    if (!waiting_) return;
    waiting_ = false;
    if (mpv_ && Load(waitingPath_)) return;
    auto opened = std::move(opened_);
    opened_ = nullptr;
    if (opened) opened(false);
  }

  void Destroy() {
    if (!mpv_) return;
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    if (render_) {
      mpv_render_context_set_update_callback(render_, nullptr, nullptr);
      mpv_render_context_free(render_);
      render_ = nullptr;
    }
    mpv_terminate_destroy(mpv_);
    mpv_ = nullptr;  // wake-ups still pending find nothing to do
    delete view_.data();
  }

  void Ended(TMPNotifyValue value) {
    playing_ = false;
    watch_.stop();
    ended_(value);
  }

  void LoadEnded(bool ok) {
    loading_ = false;
    loadGuard_.stop();
    if (ok) {
      // Sound-only files have no video track; a file with neither is no media.
      char* audio = mpv_get_property_string(mpv_, "current-tracks/audio/id");
      char* video = mpv_get_property_string(mpv_, "current-tracks/video/id");
      ok = audio || video;
      mpv_free(audio);
      mpv_free(video);
    }
    auto opened = std::move(opened_);
    opened_ = nullptr;
    if (ok)
      loaded_ = true;
    else
      Stop();
    if (opened) opened(ok);
  }

  // mpv's threads only post; the UI thread drains events and renders.
  static void Wakeup(void* self) { static_cast<MpvBackend*>(self)->events_.Post(); }

  void Drain() {
    if (!mpv_) return;
    for (;;) {
      mpv_event* e = mpv_wait_event(mpv_, 0);
      if (e->event_id == MPV_EVENT_NONE) break;
      if (e->event_id == MPV_EVENT_START_FILE) {
        if (loading_ && entry_ < 0)
          entry_ = static_cast<mpv_event_start_file*>(e->data)->playlist_entry_id;
      } else if (e->event_id == MPV_EVENT_FILE_LOADED) {
        if (loading_ && entry_ >= 0) LoadEnded(true);
      } else if (e->event_id == MPV_EVENT_SHUTDOWN) {
        if (loading_) LoadEnded(false);
      } else if (e->event_id == MPV_EVENT_PROPERTY_CHANGE) {
        auto* p = static_cast<mpv_event_property*>(e->data);
        if (std::strcmp(p->name, "eof-reached") == 0 && p->format == MPV_FORMAT_FLAG &&
            *static_cast<int*>(p->data) && playing_) {
          Ended(TMPNotifyValue::nvSuccessful);
        }
      } else if (e->event_id == MPV_EVENT_END_FILE) {
        auto* end = static_cast<mpv_event_end_file*>(e->data);
        if (loading_ && end->playlist_entry_id == entry_)
          LoadEnded(false);
        else if (playing_ && end->reason == MPV_END_FILE_REASON_ERROR)
          Ended(TMPNotifyValue::nvFailure);
      }
      if (!mpv_) return;  // a handler may have closed us
    }
    if (render_ && (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) Render();
  }

  void Render() {
    if (!view_ || view_->width() <= 0 || view_->height() <= 0) {
      // Nowhere to show it: rendering a tiny frame keeps the player going.
      scratch_ = scratch_.isNull() ? QImage(2, 2, QImage::Format_RGB32) : scratch_;
      RenderInto(scratch_);
      return;
    }
    if (view_->frame.size() != view_->size())
      view_->frame = QImage(view_->size(), QImage::Format_RGB32);
    RenderInto(view_->frame);
    view_->update();
  }

  void RenderInto(QImage& image) {
    int size[2] = {image.width(), image.height()};
    size_t stride = size_t(image.bytesPerLine());
    // QImage's RGB32 is B, G, R, X in memory.
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(render_, params);
  }

  bool nullOutputs_, renderVideo_;
  std::function<void(TMPNotifyValue)> ended_;
  mpv_handle* mpv_ = nullptr;
  mpv_render_context* render_ = nullptr;
  UiWake started_{[this] { Started(); }}, events_{[this] { Drain(); }};
  bool loaded_ = false, playing_ = false, loading_ = false, waiting_ = false, broken_ = false;
  std::string waitingPath_;
  std::future<mpv_handle*> starting_;
  int64_t entry_ = -1;
  std::function<void(bool)> opened_;
  QTimer watch_, loadGuard_;
  QPointer<VideoView> view_;
  QImage scratch_;
};

// A MIDI song. With a device the driver's thread renders; without one the UI
// thread renders the elapsed time's worth of samples, so the song still
// takes its own time. The song ends when the player's tick reaches its last.
class MidiBackend {
 public:
  MidiBackend(bool nullOutputs, std::function<void(TMPNotifyValue)> ended)
      : nullOutputs_(nullOutputs), ended_(std::move(ended)) {
    watch_.setInterval(20);
    QObject::connect(&watch_, &QTimer::timeout, [this] { Tick(); });
  }
  ~MidiBackend() {
    Close();
    if (making_.valid()) Release(making_.get());
    Release({settings_, synth_});
  }

  // Starts opening path; `opened` follows on the UI thread. The synthesizer
  // and its SoundFont stay from song to song: reading the font took the UI
  // thread 20 to 90 ms at every MIDI song, and the first song's read (up to
  // 190 ms on a busy machine) now runs on a thread of its own.
  bool Open(const std::string& path, std::function<void(bool)> opened) {
    Close();
    if (broken_ || !fluid_is_midifile(path.c_str())) return false;
    path_ = path;
    opened_ = std::move(opened);
    if (!synth_) {
      waiting_ = true;
      if (!making_.valid())
        making_ = std::async(std::launch::async, [this] {
          Synth made = MakeSynth();
          // The destructor waits for this thread, so made_ is still there.
          made_.Post();
          return made;
        });
      return true;
    }
    fluid_synth_system_reset(synth_);  // each song starts from the defaults
    // Reported like mpv's: after Open has returned.
    QTimer::singleShot(0, &context_, [this] { Ready(); });
    return true;
  }

  bool Play() {
    if (!synth_) return false;
    // From the start: a fresh sequencer over the same synthesizer.
    watch_.stop();
    if (driver_) {
      delete_fluid_audio_driver(driver_);
      driver_ = nullptr;
    }
    if (player_) {
      fluid_player_stop(player_);
      delete_fluid_player(player_);
    }
    fluid_synth_all_sounds_off(synth_, -1);
    player_ = new_fluid_player(synth_);
    if (!player_ || fluid_player_add(player_, path_.c_str()) != FLUID_OK ||
        fluid_player_play(player_) != FLUID_OK)
      return false;
    if (!nullOutputs_) driver_ = new_fluid_audio_driver(settings_, synth_);
    clock_.start();
    rendered_ = 0;
    playing_ = true;
    watch_.start();
    return true;
  }

  void Close() {
    watch_.stop();
    playing_ = false;
    waiting_ = false;
    opened_ = nullptr;
    if (driver_) delete_fluid_audio_driver(driver_);
    if (player_) {
      fluid_player_stop(player_);
      delete_fluid_player(player_);
    }
    driver_ = nullptr;
    player_ = nullptr;
  }

 private:
  struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
  };

  // Touches nothing of the backend: it runs on the opening thread.
  static Synth MakeSynth() {
    const std::string font = SoundFont();
    if (font.empty()) return {};
    Synth made;
    made.settings = new_fluid_settings();
    fluid_settings_setint(made.settings, "synth.reverb.active", 0);
    made.synth = new_fluid_synth(made.settings);
    if (!made.synth || fluid_synth_sfload(made.synth, font.c_str(), 1) == FLUID_FAILED) {
      Release(made);
      return {};
    }
    return made;
  }

  static void Release(const Synth& s) {
    if (s.synth) delete_fluid_synth(s.synth);
    if (s.settings) delete_fluid_settings(s.settings);
  }

  void Made() {
    if (synth_ || !making_.valid()) return;
    const Synth made = making_.get();
    settings_ = made.settings;
    synth_ = made.synth;
    // Without a SoundFont no MIDI song can play: later ones fail at once.
    if (!synth_) broken_ = true;
    if (!std::exchange(waiting_, false)) return;
    if (synth_) fluid_synth_system_reset(synth_);
    Ready();
  }

  void Ready() {
    auto opened = std::move(opened_);
    opened_ = nullptr;
    if (opened) opened(synth_ != nullptr);
  }

  static std::string SoundFont() {
    for (const char* f :
         {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
          "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
      if (std::filesystem::exists(f)) return f;
    return {};
  }

  void Tick() {
    if (!playing_ || !player_) return;
    if (!driver_) {
      // Catch up with the clock, a bounded amount at a time.
      double rate = 44100;
      fluid_settings_getnum(settings_, "synth.sample-rate", &rate);
      const int64_t due = int64_t(double(clock_.elapsed()) * rate / 1000.0);
      float left[1024], right[1024];
      for (int chunks = 0; rendered_ < due && chunks < 64; ++chunks) {
        const int n = int(std::min<int64_t>(1024, due - rendered_));
        fluid_synth_write_float(synth_, n, left, 0, 1, right, 0, 1);
        rendered_ += n;
      }
    }
    const int total = fluid_player_get_total_ticks(player_);
    const bool done = (total > 0 && fluid_player_get_current_tick(player_) >= total) ||
                      fluid_player_get_status(player_) == FLUID_PLAYER_DONE;
    if (done) {
      playing_ = false;
      watch_.stop();
      ended_(TMPNotifyValue::nvSuccessful);
    }
  }

  bool nullOutputs_;
  std::function<void(TMPNotifyValue)> ended_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  fluid_audio_driver_t* driver_ = nullptr;
  std::string path_;
  std::function<void(bool)> opened_;
  std::future<Synth> making_;
  bool waiting_ = false, broken_ = false;
  QObject context_;  // ends the posted reports with the backend
  UiWake made_{[this] { Made(); }};
  QTimer watch_;
  QElapsedTimer clock_;
  int64_t rendered_ = 0;
  bool playing_ = false;
};

class SystemMediaPlayer : public TMediaPlayer {
 public:
  SystemMediaPlayer(bool nullOutputs, bool renderVideo)
      : mpv_(nullOutputs, renderVideo, [this](TMPNotifyValue v) { Ended(v); }),
        midi_(nullOutputs, [this](TMPNotifyValue v) { Ended(v); }) {}
  ~SystemMediaPlayer() override {
    OnNotify = nullptr;
    OnOpen = nullptr;
  }

  bool Open() override {
    CloseDevice();
    midiOpen_ = IsMidi(FileName);
    const int serial = ++serial_;
    if (midiOpen_) {
      if (!midi_.Open(FileName, [this, serial](bool ok) { Opened(serial, ok); })) return false;
    } else if (!mpv_.Open(FileName, [this, serial](bool ok) { Opened(serial, ok); })) {
      return false;
    }
    open_ = true;
    loading_ = true;
    return true;
  }
  bool Play() override {
    if (!open_) return false;
    notifying_ = Notify;
    if (loading_) {
      playWhenLoaded_ = true;
      return true;
    }
    return midiOpen_ ? midi_.Play() : mpv_.Play();
  }
  void Close() override {
    const bool report = open_ && notifying_ && Notify;
    CloseDevice();
    if (report) Deliver(TMPNotifyValue::nvAborted);
  }
  QSize NaturalSize() const override {
    return open_ && !loading_ && !midiOpen_ ? mpv_.NaturalSize() : QSize();
  }
  void SetDisplay(QWidget* display) override { mpv_.SetDisplay(display); }
  void SetVolumeZero() override {
    if (open_ && !midiOpen_) mpv_.SetVolumeZero();
  }

 private:
  void Opened(int serial, bool ok) {
    if (serial != serial_ || !open_ || !loading_) return;
    loading_ = false;
    const bool play = std::exchange(playWhenLoaded_, false);
    if (!ok) open_ = false;
    ReportOpen(ok);
    // The handler may have closed or opened again.
    if (serial != serial_ || !play) return;
    if (!ok || !(midiOpen_ ? midi_.Play() : mpv_.Play())) Ended(TMPNotifyValue::nvFailure);
  }
  void CloseDevice() {
    notifying_ = false;
    playWhenLoaded_ = false;
    ++serial_;
    if (!open_) return;
    open_ = false;
    loading_ = false;
    if (midiOpen_)
      midi_.Close();
    else
      mpv_.Stop();
  }
  void Ended(TMPNotifyValue v) {
    if (!notifying_) return;
    notifying_ = false;
    Deliver(v);
  }

  MpvBackend mpv_;
  MidiBackend midi_;
  int serial_ = 0;
  bool open_ = false, midiOpen_ = false, notifying_ = false, loading_ = false,
       playWhenLoaded_ = false;
};

class SystemMediaPlayers : public MediaPlayerFactory {
 public:
  SystemMediaPlayers(bool nullOutputs, bool renderVideo)
      : nullOutputs_(nullOutputs), renderVideo_(renderVideo) {}
  std::unique_ptr<TMediaPlayer> Create() override {
    return std::make_unique<SystemMediaPlayer>(nullOutputs_, renderVideo_);
  }

 private:
  bool nullOutputs_, renderVideo_;
};

}  // namespace
}  // namespace saver

extern "C" __attribute__((visibility("default"))) int SaverMediaPluginVersion() {
  return saver::kMediaPluginVersion;
}

extern "C" __attribute__((visibility("default"))) saver::MediaPlayerFactory* SaverMakeMediaPlayers(
    bool nullOutputs, bool renderVideo) {
  return new saver::SystemMediaPlayers(nullOutputs, renderVideo);
}
