// The desktop's wish for less motion: the portal's appearance setting where
// a newer portal offers it, GNOME's enable-animations (through the portal,
// else GSettings) and KDE's animation speed (kdeglobals). The decision is a
// pure function of what each source said; a desktop that says nothing asks
// for nothing.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace saver {

struct DesktopMotionAnswers {
  // org.freedesktop.appearance reduced-motion: 0 no preference, 1 reduce.
  std::optional<uint32_t> portalReducedMotion;
  // org.gnome.desktop.interface enable-animations.
  std::optional<bool> gnomeAnimations;
  // kdeglobals [KDE] AnimationDurationFactor; 0 makes every animation instant.
  std::optional<double> kdeAnimationFactor;
};

// The portal's own answer decides when it has one (the desktop derives it
// from its settings); otherwise either desktop switching animations off does.
bool DesktopReducesMotion(const DesktopMotionAnswers& a);

// "true" / "false" as `gsettings get` prints a boolean; nullopt otherwise.
std::optional<bool> ParseGSettingsBoolean(const QString& printed);
// AnimationDurationFactor of the [KDE] group of a kdeglobals file's text.
std::optional<double> ParseKdeAnimationFactor(const QByteArray& kdeglobals);

// What the show asks of the desktop. Fakes in tests.
class DesktopMotion {
 public:
  virtual ~DesktopMotion() = default;
  // Asks every source now; each waits a bounded time.
  virtual DesktopMotionAnswers Read() = 0;
  // Calls `changed` in the UI thread, while `context` lives, after a source
  // may have changed its answer.
  virtual void Watch(QObject* context, std::function<void()> changed) = 0;
};

// The session's desktop: the portal on the session bus, the gsettings tool
// on the path, kdeglobals in the configuration folders.
std::shared_ptr<DesktopMotion> MakeSystemDesktopMotion();

}  // namespace saver
