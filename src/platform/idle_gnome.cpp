// GNOME's idle time over the session bus: its compositor offers neither
// Wayland idle protocol. Inhibitors are asked of the session manager.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>

#include "platform/idle_source.h"

namespace saver {
namespace {

// The bus name doubles as the interface name in each call and signal match below; the object path
// is separate.
constexpr const char* kMonitor = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kSession = "org.gnome.SessionManager";
constexpr const char* kSessionPath = "/org/gnome/SessionManager";
constexpr uint kInhibitIdle = 8;
constexpr int kCallTimeoutMs = 2000;

// Open checks that the monitor is there, then Watch places one idle watch that stays for the life
// of the source. Each time it fires, a second watch for the next input is added, so idle_ and
// active_ alternate. A watch id of 0 stands for "none" throughout.
class GnomeIdleSource : public QObject, public IdleSource {
  Q_OBJECT

 public:
  explicit GnomeIdleSource(QDBusConnection bus) : bus_(std::move(bus)) {}

  // Asks the bus whether the name has an owner; a bus that is not connected counts as no monitor.
  bool Open() {
    if (!bus_.isConnected() || !bus_.interface()) return false;
    return bus_.interface()->isServiceRegistered(kMonitor).value();
  }

  QString Name() const override { return kMonitor; }

  // The signals are connected before the watch is added, so a firing cannot fall between the two.
  // Set OnLost beforehand: it is called from inside Watch when the monitor refuses or does not
  // answer.
  void Watch(int seconds, std::function<void()> idle, std::function<void()> active) override {
    idle_ = std::move(idle);
    active_ = std::move(active);
    bus_.connect(kMonitor, kMonitorPath, kMonitor, "WatchFired", this, SLOT(WatchFired(uint)));
    bus_.connect(kSession, kSessionPath, kSession, "InhibitorRemoved", this,
                 SLOT(InhibitorRemoved()));
    auto* gone = new QDBusServiceWatcher(kMonitor, bus_,
                                         QDBusServiceWatcher::WatchForUnregistration, this);
    QObject::connect(gone, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
      if (OnLost) OnLost();
    });
    // The monitor takes milliseconds as a 64-bit number: 300 seconds go out as 300000.
    idleWatch_ = Call("AddIdleWatch", {QVariant::fromValue(quint64(seconds) * 1000u)});
    if (!idleWatch_ && OnLost) OnLost();
  }

  // Blocks the calling thread for up to two seconds. An error, a timeout or an empty reply counts
  // as not inhibited, so a missing session manager does not hold the show back.
  bool Inhibited() override {
    QDBusMessage m = QDBusMessage::createMethodCall(kSession, kSessionPath, kSession,
                                                    "IsInhibited");
    m << kInhibitIdle;
    const QDBusMessage reply = bus_.call(m, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
  }

 private slots:
  void WatchFired(uint id) {
    // Id 0 would match activeWatch_ while no active watch is pending.
    if (id == 0) return;
    if (id == idleWatch_) {
      // Asked before the show starts, so no input is missed.
      activeWatch_ = Call("AddUserActiveWatch", {});
      idle_();
    } else if (id == activeWatch_) {
      activeWatch_ = 0;  // the monitor drops it once fired
      active_();
    }
  }

  // Which one went does not matter: the session manager is asked again.
  void InhibitorRemoved() {
    if (OnInhibitorsChanged) OnInhibitorsChanged();
  }

 private:
  // Returns the watch id from the reply, or 0 when the call failed or timed out.
  uint Call(const char* method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(kMonitor, kMonitorPath, kMonitor, method);
    m.setArguments(args);
    const QDBusMessage reply = bus_.call(m, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
    return reply.arguments().first().toUInt();
  }

  QDBusConnection bus_;
  uint idleWatch_ = 0, activeWatch_ = 0;
  std::function<void()> idle_, active_;
};

}  // namespace

std::unique_ptr<IdleSource> OpenGnomeIdleSource(const QString& busAddress) {
  // Qt keeps connections by name, so having the address in the name gives each bus its own.
  QDBusConnection bus = busAddress.isEmpty()
                            ? QDBusConnection::sessionBus()
                            : QDBusConnection::connectToBus(busAddress, "saver-idle-" + busAddress);
  auto source = std::make_unique<GnomeIdleSource>(bus);
  if (!source->Open()) return nullptr;
  return source;
}

IdleSourceChoice OpenIdleSource() {
  IdleSourceChoice c;
  c.lookedFor =
      "ext-idle-notify-v1 and org_kde_kwin_idle (Wayland), org.gnome.Mutter.IdleMonitor "
      "(session bus), MIT-SCREEN-SAVER (X11)";
  // With a Wayland display set, X11 is not tried even if nothing else was found: DISPLAY is often
  // set there too, for Xwayland, which does not see input to native Wayland windows.
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (wayland) c.source = OpenWaylandIdleSource(nullptr);
  if (!c.source) c.source = OpenGnomeIdleSource({});
  if (!c.source && !wayland && !qEnvironmentVariableIsEmpty("DISPLAY"))
    c.source = OpenX11IdleSource();
  return c;
}

}  // namespace saver

#include "idle_gnome.moc"
