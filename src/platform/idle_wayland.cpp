// The compositor's idle time over Wayland: ext-idle-notify-v1 where it is
// offered, else the older org_kde_kwin_idle. Both honour the desktop's idle
// inhibitors in the compositor. Events are read when the socket has data:
// nothing here wakes up on its own.
#include <QSocketNotifier>

#include <wayland-client.h>

#include "ext-idle-notify-v1-client.h"
#include "idle-client.h"
#include "platform/idle_source.h"

namespace saver {
namespace {

// Open binds the seat and the idle globals, Watch asks for one notification object and hooks the
// socket into Qt's event loop, and Dispatch then turns socket data into idle_ and active_ calls.
// Watch relies on Open having returned true. The source owns each pointer below; null means never
// bound or created.
class WaylandIdleSource : public IdleSource {
 public:
  // Also runs after an Open that failed halfway, hence the null checks. The notifier goes first
  // because disconnecting closes the descriptor it watches, and the proxies go before the display
  // they belong to. The flush sends the release requests still in the buffer.
  ~WaylandIdleSource() override {
    delete notifier_;
    if (extNote_) ext_idle_notification_v1_destroy(extNote_);
    if (kdeNote_) org_kde_kwin_idle_timeout_release(kdeNote_);
    if (ext_) ext_idle_notifier_v1_destroy(ext_);
    if (kde_) org_kde_kwin_idle_destroy(kde_);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
      wl_display_flush(display_);
      wl_display_disconnect(display_);
    }
  }

  // A null name makes the library use the session's own display.
  bool Open(const char* name) {
    display_ = wl_display_connect(name);
    if (!display_) return false;
    registry_ = wl_display_get_registry(display_);
    // Static because the library keeps the pointer to the listener, not a copy; the instance
    // arrives through `data`.
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t) {
          auto* self = static_cast<WaylandIdleSource*>(data);
          const std::string_view i(interface);
          // The first global of each kind is kept: with two seats, only the one announced first is
          // watched.
          if (i == wl_seat_interface.name && !self->seat_)
            self->seat_ = static_cast<wl_seat*>(
                wl_registry_bind(registry, id, &wl_seat_interface, 1));
          else if (i == ext_idle_notifier_v1_interface.name && !self->ext_)
            self->ext_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, id, &ext_idle_notifier_v1_interface, 1));
          else if (i == org_kde_kwin_idle_interface.name && !self->kde_)
            self->kde_ = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, id, &org_kde_kwin_idle_interface, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry_, &listener, this);
    // One round trip is enough: the compositor announces its existing globals before it answers
    // the sync, so the binding is done when this returns.
    if (wl_display_roundtrip(display_) < 0) return false;
    return seat_ && (ext_ || kde_);
  }

  // Tests the same pointer as Watch, so the name is that of the protocol in use even when both
  // were bound.
  QString Name() const override { return ext_ ? "ext-idle-notify-v1" : "org_kde_kwin_idle"; }

  void Watch(int seconds, std::function<void()> idle, std::function<void()> active) override {
    idle_ = std::move(idle);
    active_ = std::move(active);
    // Both protocols take 32-bit milliseconds: 300 seconds become 300000, and up to 4294967
    // seconds fit.
    const uint32_t ms = uint32_t(seconds) * 1000u;
    if (ext_) {
      static const ext_idle_notification_v1_listener listener = {
          [](void* data, ext_idle_notification_v1*) {
            static_cast<WaylandIdleSource*>(data)->idle_();
          },
          [](void* data, ext_idle_notification_v1*) {
            static_cast<WaylandIdleSource*>(data)->active_();
          }};
      // One object serves the whole run, reporting idle and resumed again and again. The two
      // protocols take seat and timeout in opposite order.
      extNote_ = ext_idle_notifier_v1_get_idle_notification(ext_, ms, seat_);
      ext_idle_notification_v1_add_listener(extNote_, &listener, this);
    } else {
      static const org_kde_kwin_idle_timeout_listener listener = {
          [](void* data, org_kde_kwin_idle_timeout*) {
            static_cast<WaylandIdleSource*>(data)->idle_();
          },
          [](void* data, org_kde_kwin_idle_timeout*) {
            static_cast<WaylandIdleSource*>(data)->active_();
          }};
      kdeNote_ = org_kde_kwin_idle_get_idle_timeout(kde_, seat_, ms);
      org_kde_kwin_idle_timeout_add_listener(kdeNote_, &listener, this);
    }
    // Requests only sit in the client's buffer until flushed; without this the compositor would
    // not learn of the watch and no event would ever wake the notifier.
    wl_display_flush(display_);
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] { Dispatch(); });
  }

 private:
  // Runs when the socket is readable, since the dispatch call blocks while there is nothing to
  // read. The idle and active callbacks run inside it.
  void Dispatch() {
    // A closed socket stays readable, so a notifier left enabled would fire without end.
    if (wl_display_dispatch(display_) < 0) {
      // The compositor went: the session is over.
      notifier_->setEnabled(false);
      if (OnLost) OnLost();
      return;
    }
    wl_display_flush(display_);
  }

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* ext_ = nullptr;
  org_kde_kwin_idle* kde_ = nullptr;
  ext_idle_notification_v1* extNote_ = nullptr;
  org_kde_kwin_idle_timeout* kdeNote_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  std::function<void()> idle_, active_;
};

}  // namespace

std::unique_ptr<IdleSource> OpenWaylandIdleSource(const char* display) {
  auto source = std::make_unique<WaylandIdleSource>();
  // Dropping the source here releases whatever Open had bound before it failed.
  if (!source->Open(display)) return nullptr;
  return source;
}

}  // namespace saver
