// How long the user has left the session alone, as the desktop tells it: a
// Wayland compositor's idle protocol, GNOME's idle monitor on the session
// bus, or the X server's screensaver extension.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace saver {

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // What it is, as the line at start names it.
  virtual QString Name() const = 0;
  // From now on, in the UI thread: `idle` each time the user has left the
  // session alone for `seconds`, `active` at the first input after that.
  virtual void Watch(int seconds, std::function<void()> idle, std::function<void()> active) = 0;
  // A program (a video, a presentation) asks the desktop not to go idle.
  // The Wayland protocols leave it to the compositor, which then reports
  // no idleness at all.
  virtual bool Inhibited() { return false; }
  // Called when an inhibitor goes away; asked again then.
  std::function<void()> OnInhibitorsChanged;
  // Called when the source is gone for good (the compositor or the bus).
  std::function<void()> OnLost;
};

struct IdleSourceChoice {
  std::unique_ptr<IdleSource> source;  // null when the session offers none
  QString lookedFor;                   // what was looked for, in order
};

// The first source the session offers: ext-idle-notify-v1, then
// org_kde_kwin_idle (both Wayland), then GNOME's idle monitor, then X11's
// MIT-SCREEN-SAVER when there is no Wayland display.
IdleSourceChoice OpenIdleSource();

// One kind each, for tests: `display` names the Wayland socket (null: the
// session's); `busAddress` a D-Bus bus (empty: the session bus).
std::unique_ptr<IdleSource> OpenWaylandIdleSource(const char* display);
std::unique_ptr<IdleSource> OpenGnomeIdleSource(const QString& busAddress);
std::unique_ptr<IdleSource> OpenX11IdleSource();

}  // namespace saver
