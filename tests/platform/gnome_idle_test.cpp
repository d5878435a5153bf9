// GNOME's idle source against stand-ins for its idle monitor and session
// manager on a private session bus: the idle watch fires and the show
// starts; while something inhibits idleness it does not, until that goes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <atomic>

#include "app/idle_watcher.h"
#include "platform/idle_source.h"
#include "support/fake_show.h"
#include "support/gui_app.h"
#include "support/private_bus.h"

namespace saver {
namespace {

// Used both as the bus name and as the interface of the signal, and expected as the source's name
// as well.
constexpr const char* kMonitor = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kSession = "org.gnome.SessionManager";
constexpr const char* kSessionPath = "/org/gnome/SessionManager";

// The monitor hands out watch 1 (idle) and 2 (user active); the session
// manager answers IsInhibited for the idle flag only.
class StandIns : public QDBusVirtualObject {
 public:
  // These three are shared between the test body and handleMessage without a lock, hence the
  // atomics.
  std::atomic<bool> inhibited{false};
  std::atomic<quint64> idleInterval{0};
  std::atomic<int> activeWatches{0};

  QString introspect(const QString&) const override { return {}; }
  // Dispatches on the member name alone, not on path or interface, which is what lets one object
  // stand at both the monitor's and the session manager's path.
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.member() == "AddIdleWatch") {
      // The interval is in milliseconds: the watcher's 90 seconds arrive as 90000.
      idleInterval = m.arguments().value(0).toULongLong();
      bus.send(m.createReply(QVariant::fromValue(uint(1))));
    } else if (m.member() == "AddUserActiveWatch") {
      ++activeWatches;
      bus.send(m.createReply(QVariant::fromValue(uint(2))));
    } else if (m.member() == "IsInhibited") {
      // Only the bit of value 8 counts: a query with 8 gets the value of `inhibited`, a query with
      // 4 gets false whatever is set.
      const bool idleFlag = m.arguments().value(0).toUInt() & 8u;
      bus.send(m.createReply(QVariant(idleFlag && inhibited)));
    } else {
      return false;
    }
    return true;
  }
};

// Runs the event loop while waiting, since D-Bus signals are delivered through it. It gives up
// silently after 3 seconds, so the caller has to check the condition again afterwards.
void Wait(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// `watch` must be one of the ids handleMessage gave out, 1 for idle or 2 for user active, and goes
// out as the same uint type.
void Fire(const test::PrivateBus& bus, uint watch) {
  QDBusMessage m = QDBusMessage::createSignal(kMonitorPath, kMonitor, "WatchFired");
  m << watch;
  bus.Connection().send(m);
}

TEST(GnomeIdle, TheWatchStartsTheShowUnlessIdlenessIsInhibited) {
  test::GuiApp();
  test::PrivateBus bus;
  ASSERT_TRUE(bus.Running()) << "dbus-daemon is needed";
  EXPECT_EQ(OpenGnomeIdleSource(bus.Address()), nullptr) << "no idle monitor on the bus yet";

  StandIns standIns;
  ASSERT_TRUE(bus.Serve(kMonitor, kMonitorPath, &standIns));
  // Serve has put up the monitor; the session manager's name and path are added by hand on the
  // same bus, answered by the same object.
  QDBusConnection stand = bus.Connection();
  ASSERT_TRUE(stand.registerService(kSession));
  ASSERT_TRUE(stand.registerVirtualObject(kSessionPath, &standIns));
  std::unique_ptr<IdleSource> source = OpenGnomeIdleSource(bus.Address());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Name(), kMonitor);

  test::FakeShow show;
  IdleWatcher watcher(*source, show, "/show", 90);
  watcher.Start();
  // Checked with no wait, so Start has to have its idle watch registered by the time it returns.
  EXPECT_EQ(standIns.idleInterval.load(), 90000u);

  Fire(bus, 1);
  Wait([&] { return show.starts == 1; });
  EXPECT_EQ(show.starts, 1) << "the idle watch fired: the show plays";
  EXPECT_EQ(standIns.activeWatches.load(), 1) << "and the return of the user is watched";
  show.Exit();
  Fire(bus, 2);  // the user is back

  // Set before the watch fires, so that an IsInhibited query caused by the firing already gets
  // true.
  standIns.inhibited = true;
  Fire(bus, 1);
  // A show that does not start gives nothing to wait for. The second user-active watch is the sign
  // that the firing was handled, and the extra 50 ms of events give a wrong start time to appear.
  Wait([&] { return standIns.activeWatches.load() == 2; });
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(show.starts, 1) << "inhibited: no show";

  // Cleared before the signal goes out, so a query made on its arrival gets false. The idle watch
  // is not fired again here: the second start has to come from InhibitorRemoved alone.
  standIns.inhibited = false;
  QDBusMessage removed = QDBusMessage::createSignal(kSessionPath, kSession, "InhibitorRemoved");
  removed << QVariant::fromValue(QDBusObjectPath("/org/gnome/SessionManager/Inhibitor1"));
  bus.Connection().send(removed);
  Wait([&] { return show.starts == 2; });
  EXPECT_EQ(show.starts, 2) << "the inhibitor gone while the user is still away: the show plays";
  watcher.End();
  // This path was registered by hand, and `standIns` is destroyed before `bus`, so it is taken off
  // the bus while the object still exists.
  stand.unregisterObject(kSessionPath);
}

}  // namespace
}  // namespace saver
