// The system's media players as the program sees them: stand-ins that load
// the media plug-in (saver-media.so, which alone links the media libraries)
// on a thread of their own when a show first opens a file, then hand every
// command to the plug-in's player. A show without sound, music or video
// never maps those libraries, and the first picture never waits for them.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QPointer>

#include "platform/media_plugin.h"
#include "platform/plugin_file.h"
#include "platform/ui_wake.h"

namespace saver {
namespace {

SaverMakeMediaPlayersFn LoadPlugin() {
  return reinterpret_cast<SaverMakeMediaPlayersFn>(
      OpenPlugin(PluginPlaces("saver-media.so", SAVER_MEDIA_PLUGIN_BUILT),
                 "SaverMediaPluginVersion", kMediaPluginVersion, "SaverMakeMediaPlayers"));
}

// The one load of the plug-in for the process. Waiters hear of its end on
// the UI thread, woken by the loading thread; one whose context is gone by
// then hears nothing.
class PluginLoad {
 public:
  static PluginLoad& Get() {
    static PluginLoad* load = new PluginLoad;  // lives to the end: the plug-in stays
    return *load;
  }

  // Called on the UI thread.
  void WhenLoaded(QObject* context, std::function<void(SaverMakeMediaPlayersFn)> done) {
    if (!QCoreApplication::instance()) return;
    std::lock_guard lock(m_);
    if (!loaded_) loaded_ = std::make_unique<UiWake>([this] { Deliver(); });
    waiting_.emplace_back(context, std::move(done));
    if (finished_) {
      loaded_->Post();
      return;
    }
    if (started_) return;
    started_ = true;
    std::thread([this] {
      const SaverMakeMediaPlayersFn make = LoadPlugin();
      std::lock_guard lock(m_);
      make_ = make;
      finished_ = true;
      loaded_->Post();
    }).detach();
  }

 private:
  // On the UI thread, the only one that asks whether a waiter is still there.
  void Deliver() {
    std::vector<std::pair<QPointer<QObject>, std::function<void(SaverMakeMediaPlayersFn)>>> ready;
    SaverMakeMediaPlayersFn make = nullptr;
    {
      std::lock_guard lock(m_);
      if (!finished_) return;
      ready.swap(waiting_);
      make = make_;
    }
    for (auto& [context, done] : ready)
      if (context) done(make);
  }

  std::mutex m_;
  bool started_ = false, finished_ = false;
  SaverMakeMediaPlayersFn make_ = nullptr;
  std::vector<std::pair<QPointer<QObject>, std::function<void(SaverMakeMediaPlayersFn)>>> waiting_;
  std::unique_ptr<UiWake> loaded_;
};

// The plug-in's factory, made on the UI thread once the plug-in is there.
struct PluginPlayers {
  bool nullOutputs, renderVideo;
  std::unique_ptr<MediaPlayerFactory> factory;
  bool tried = false;

  std::unique_ptr<TMediaPlayer> Create(SaverMakeMediaPlayersFn make) {
    if (!tried && make) factory.reset(make(nullOutputs, renderVideo));
    tried = true;
    return factory ? factory->Create() : nullptr;
  }
};

// Until the plug-in is there, the stand-in keeps what was asked of it (the
// file, a play, the display, the silence); after, it passes everything on.
class LazyPlayer : public TMediaPlayer {
 public:
  explicit LazyPlayer(std::shared_ptr<PluginPlayers> players) : players_(std::move(players)) {}
  ~LazyPlayer() override {
    OnNotify = nullptr;
    OnOpen = nullptr;
    real_.reset();
  }

  bool Open() override {
    if (real_) {
      Pass();
      return real_->Open();
    }
    pending_ = {};
    pending_.file = FileName;
    opening_ = true;
    if (!asked_) {
      asked_ = true;
      PluginLoad::Get().WhenLoaded(&ui_, [this](SaverMakeMediaPlayersFn make) { Loaded(make); });
    }
    return true;
  }

  bool Play() override {
    if (real_) {
      Pass();
      return real_->Play();
    }
    if (!opening_) return false;
    pending_.play = true;
    pending_.notify = Notify;
    return true;
  }

  void Close() override {
    if (real_) {
      Pass();
      real_->Close();  // its report comes back through Take
      Take();
      return;
    }
    const bool report = opening_ && pending_.play && pending_.notify && Notify;
    opening_ = false;
    pending_ = {};
    if (report) Deliver(TMPNotifyValue::nvAborted);
  }

  QSize NaturalSize() const override { return real_ ? real_->NaturalSize() : QSize(); }
  void SetDisplay(QWidget* display) override {
    display_ = display;
    if (real_) real_->SetDisplay(display);
  }
  void SetVolumeZero() override {
    if (real_)
      real_->SetVolumeZero();
    else if (opening_)
      pending_.silent = true;
  }

 private:
  struct Pending {
    std::string file;
    bool play = false, notify = false, silent = false;
  };

  void Loaded(SaverMakeMediaPlayersFn make) {
    asked_ = false;
    if (real_ || !opening_) return;
    opening_ = false;
    const Pending asked = std::exchange(pending_, {});
    real_ = players_->Create(make);
    if (!real_) {
      // No plug-in: every file fails as one the system cannot play.
      ReportOpen(false);
      if (asked.play && asked.notify) Deliver(TMPNotifyValue::nvFailure);
      return;
    }
    real_->OnNotify = [this] {
      Take();
      if (OnNotify) OnNotify();
    };
    real_->OnOpen = [this](bool ok) { ReportOpen(ok); };
    real_->SetDisplay(display_);
    real_->FileName = asked.file;
    real_->Notify = false;
    if (!real_->Open()) {
      ReportOpen(false);
      if (asked.play && asked.notify) Deliver(TMPNotifyValue::nvFailure);
      return;
    }
    if (asked.silent) real_->SetVolumeZero();
    if (asked.play) {
      real_->Notify = asked.notify;
      real_->Play();
    }
    Take();
  }

  // The caller's settings go to the player before a command, its state
  // comes back after.
  void Pass() {
    real_->FileName = FileName;
    real_->Notify = Notify;
  }
  void Take() {
    Notify = real_->Notify;
    NotifyValue = real_->NotifyValue;
  }

  std::shared_ptr<PluginPlayers> players_;
  std::unique_ptr<TMediaPlayer> real_;
  QObject ui_;
  Pending pending_;
  QWidget* display_ = nullptr;
  bool opening_ = false, asked_ = false;
};

class LazySystemPlayers : public MediaPlayerFactory {
 public:
  LazySystemPlayers(bool nullOutputs, bool renderVideo)
      : players_(
            std::make_shared<PluginPlayers>(PluginPlayers{nullOutputs, renderVideo, nullptr})) {}
  std::unique_ptr<TMediaPlayer> Create() override { return std::make_unique<LazyPlayer>(players_); }

 private:
  std::shared_ptr<PluginPlayers> players_;
};

}  // namespace

std::shared_ptr<MediaPlayerFactory> MakeSystemMediaPlayers(bool nullOutputs, bool renderVideo) {
  return std::make_shared<LazySystemPlayers>(nullOutputs, renderVideo);
}

}  // namespace saver
