// What the player needs of the system, behind small interfaces: a Linux
// implementation for the real program and fakes for tests. The main window
// receives them in one bundle.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/desktop_motion.h"
#include "platform/flash_host.h"
#include "platform/media_player.h"
#include "platform/settings_store.h"

class QObject;
class QWidget;

namespace saver {

// Whether the desktop did what it was asked, and why not when it did not.
struct DesktopOutcome {
  bool done = false;
  QString reason;  // empty when done
  static DesktopOutcome Done() { return {true, {}}; }
  static DesktopOutcome Failed(QString why) { return {false, std::move(why)}; }
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Monitor rectangles in the system's order; the first is the primary.
  virtual std::vector<QRect> Monitors() = 0;
  // A copy of what the screen shows now (primary monitor); null when the
  // system does not give one.
  virtual QImage GrabScreen() = 0;
  // Why the last GrabScreen gave a null picture.
  virtual QString GrabFailure() const { return {}; }
  // The system's show-cursor counter: +1 for true, -1 for false.
  virtual void ShowCursor(bool show) = 0;
  virtual QPoint CursorPos() = 0;
  // The pointer's position is told only by the events of our own windows
  // (Wayland): until the first, it is unknown.
  virtual bool PointerOnlyFromEvents() { return false; }
  // "A screensaver is running": keeps the desktop's own screensaver off.
  virtual void SetScreenSaverRunning(bool running) = 0;
  // Keeps PrintScreen (alone and with Ctrl+Alt) from reaching the system.
  virtual void BlockPrintScreen(QWidget* window, bool block) = 0;
  // Makes the window a child of a foreign window; false when there is none.
  virtual bool ParentInto(QWidget* window, unsigned long long windowId) = 0;
  // Calls `changed` (in the UI thread, while `context` lives) after monitors
  // come, go, or change their geometry; a burst of changes calls it once.
  virtual void WatchMonitors(QObject* context, std::function<void()> changed) = 0;
  // The size of a foreign window; nullopt once it is gone.
  virtual std::optional<QSize> ForeignWindowSize(unsigned long long windowId) = 0;
  // Opens an http, https or mailto address; anything else is refused.
  virtual bool OpenAddress(const QString& address) = 0;
  // Makes the file the desktop wallpaper: mode 0 tiled, 1 centred, 2 stretched,
  // 3 at the origin. Fails, with the reason, when the desktop could not be told.
  virtual DesktopOutcome SetWallpaper(const QString& path, int mode, int originX, int originY) = 0;
  // The system's screensaver password services.
  virtual void ChangePassword(unsigned long long windowId) = 0;
  virtual bool VerifyPassword() = 0;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  enum class Icon { Error, Warning, Information };
  virtual void Show(QWidget* owner, const QString& caption, const QString& text, Icon icon) = 0;
};

struct Platform {
  std::shared_ptr<Desktop> desktop;
  std::shared_ptr<MessageBoxes> messages;
  std::shared_ptr<SettingsStore> settings;
  std::shared_ptr<FlashHostFactory> flash;    // may be null: no Flash player here
  bool manualTimers = false;                  // tests fire the timers themselves
  std::shared_ptr<MediaPlayerFactory> media;  // music, item sounds and videos
  std::shared_ptr<DesktopMotion> motion;      // null: the desktop has no wish
  std::function<int64_t()> clock;             // ms of a steady clock; null: the system's
};

// The five desktop values a wallpaper change writes, in their order, as the
// system that keeps them in its settings store names them.
std::vector<std::pair<QString, QString>> WallpaperValues(const QString& path, int mode, int originX,
                                                         int originY);
// Where the wallpaper file is kept: the user's data folder.
QString WallpaperFilePath();

// The real system's services.
Platform MakeSystemPlatform();

// Only http, https and mailto addresses may be opened.
bool IsOpenableAddress(const QString& address);

}  // namespace saver
