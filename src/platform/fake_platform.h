// Fakes of the system for tests: a configurable desktop that records what
// the program asked of it, and message boxes that record instead of showing.
#pragma once

#include <QStringList>

#include "platform/fake_settings_store.h"
#include "platform/media_player.h"
#include "platform/platform.h"

namespace saver {

class FakeDesktop : public Desktop {
 public:
  std::vector<QRect> monitors = {QRect(0, 0, 640, 480)};
  QImage screen;  // what GrabScreen returns
  int grabs = 0;  // how often it was asked
  QPoint cursor;
  int cursorCounter = 0;
  bool screenSaverRunning = false;
  bool printScreenBlocked = false;
  unsigned long long parentedInto = 0;
  QSize parentSize{152, 112};
  QStringList opened;
  bool passwordAccepted = true;
  struct Wallpaper {
    QString path;
    int mode, originX, originY;
  };
  std::vector<Wallpaper> wallpapers;
  QString wallpaperFailure;  // when set, SetWallpaper fails with it
  int passwordChecks = 0;

  std::vector<QRect> Monitors() override { return monitors; }
  QImage GrabScreen() override {
    ++grabs;
    return screen;
  }
  void ShowCursor(bool show) override { cursorCounter += show ? 1 : -1; }
  QPoint CursorPos() override { return cursor; }
  bool pointerOnlyFromEvents = false;
  bool PointerOnlyFromEvents() override { return pointerOnlyFromEvents; }
  void SetScreenSaverRunning(bool running) override { screenSaverRunning = running; }
  void BlockPrintScreen(QWidget*, bool block) override { printScreenBlocked = block; }
  bool ParentInto(QWidget* window, unsigned long long id) override;
  // The parent's size as the system reports it; none once it is destroyed.
  std::optional<QSize> ForeignWindowSize(unsigned long long id) override {
    if (parentDestroyed || id != parentedInto) return std::nullopt;
    return parentSize;
  }
  bool parentDestroyed = false;
  void WatchMonitors(QObject*, std::function<void()> changed) override {
    monitorsChanged = std::move(changed);
  }
  std::function<void()> monitorsChanged;  // the test calls it after changing `monitors`
  bool OpenAddress(const QString& address) override {
    if (!IsOpenableAddress(address)) return false;
    opened << address;
    return true;
  }
  DesktopOutcome SetWallpaper(const QString& path, int mode, int x, int y) override {
    if (!wallpaperFailure.isEmpty()) return DesktopOutcome::Failed(wallpaperFailure);
    wallpapers.push_back({path, mode, x, y});
    return DesktopOutcome::Done();
  }
  void ChangePassword(unsigned long long) override {}
  bool VerifyPassword() override {
    ++passwordChecks;
    return passwordAccepted;
  }
};

class FakeMessageBoxes : public MessageBoxes {
 public:
  struct Shown {
    QString caption, text;
    Icon icon;
  };
  std::vector<Shown> shown;
  void Show(QWidget*, const QString& caption, const QString& text, Icon icon) override {
    shown.push_back({caption, text, icon});
  }
};

// Plays nothing: opens any existing file not marked unplayable, and ends a
// play only when the test says so.
class FakeMediaPlayer : public TMediaPlayer {
 public:
  FakeMediaPlayer(std::shared_ptr<std::vector<std::string>> unplayable,
                  std::shared_ptr<std::vector<int>> closeLog, int id)
      : id(id), unplayable_(std::move(unplayable)), closeLog_(std::move(closeLog)) {}
  bool Open() override;
  bool Play() override;
  void Close() override;
  QSize NaturalSize() const override { return isOpen ? natural : QSize(); }
  void SetDisplay(QWidget* d) override { display = d; }
  void SetVolumeZero() override { silent = true; }
  // Ends the play now, reporting `value` when the play asked for it.
  void Finish(TMPNotifyValue value = TMPNotifyValue::nvSuccessful);

  bool isOpen = false, playing = false, silent = false;
  QSize natural;  // reported for every open file
  QWidget* display = nullptr;
  std::vector<std::string> played;  // FileName at every Play
  int closes = 0;
  const int id;  // creation order

 private:
  std::shared_ptr<std::vector<std::string>> unplayable_;
  std::shared_ptr<std::vector<int>> closeLog_;
  bool notifying_ = false;
};

class FakeMediaPlayers : public MediaPlayerFactory {
 public:
  std::unique_ptr<TMediaPlayer> Create() override {
    auto p = std::make_unique<FakeMediaPlayer>(unplayable, closeLog, int(created.size()));
    created.push_back(p.get());
    return p;
  }
  // File names (full paths) that open fails on.
  std::shared_ptr<std::vector<std::string>> unplayable =
      std::make_shared<std::vector<std::string>>();
  std::vector<FakeMediaPlayer*> created;  // owned by their users
  // The id of every player that closed a playing or open file, in order.
  std::shared_ptr<std::vector<int>> closeLog = std::make_shared<std::vector<int>>();
};

// The desktop's motion wish as the test sets it; the test calls `changed`
// after changing it.
class FakeDesktopMotion : public DesktopMotion {
 public:
  DesktopMotionAnswers answers;
  int reads = 0;
  std::function<void()> changed;
  DesktopMotionAnswers Read() override {
    ++reads;
    return answers;
  }
  void Watch(QObject*, std::function<void()> c) override { changed = std::move(c); }
};

struct FakePlatform {
  std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
  std::shared_ptr<FakeMessageBoxes> messages = std::make_shared<FakeMessageBoxes>();
  std::shared_ptr<FakeSettingsStore> settings = std::make_shared<FakeSettingsStore>();
  std::shared_ptr<FakeMediaPlayers> media = std::make_shared<FakeMediaPlayers>();
  std::shared_ptr<FakeDesktopMotion> motion = std::make_shared<FakeDesktopMotion>();
  // The time the show sees, in ms; it moves only when the test moves it.
  std::shared_ptr<int64_t> nowMs = std::make_shared<int64_t>(0);

  Platform Bundle() const {
    return {desktop, messages, settings, nullptr, true, media, motion, [n = nowMs] { return *n; }};
  }
};

}  // namespace saver
