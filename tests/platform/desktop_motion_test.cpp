// The desktop's wish for less motion: the decision from what each source
// said, and the readers against stand-ins: a portal on a private session
// bus, a gsettings program on the path and a kdeglobals file.
#include "platform/desktop_motion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <map>

#include <signal.h>
#include <unistd.h>

#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace saver {
namespace {

// The answers stand in the order portal, GNOME, KDE, and an empty one means that the source said
// nothing. A portal answer settles the matter, and only 1 means reduce. Without it, either GNOME's
// false or KDE's factor 0 is enough.
TEST(DesktopMotionDecision, EachSourceAndThePortalsPrecedence) {
  const struct {
    const char* name;
    DesktopMotionAnswers a;
    bool reduce;
  } cases[] = {
      {"nothing answers", {}, false},
      {"GNOME animations off", {std::nullopt, false, std::nullopt}, true},
      {"GNOME animations on", {std::nullopt, true, std::nullopt}, false},
      {"KDE instant animations", {std::nullopt, std::nullopt, 0.0}, true},
      {"KDE normal speed", {std::nullopt, std::nullopt, 1.0}, false},
      {"KDE slower", {std::nullopt, std::nullopt, 2.5}, false},
      {"portal reduce", {1u, std::nullopt, std::nullopt}, true},
      {"portal no preference", {0u, std::nullopt, std::nullopt}, false},
      {"portal unknown value", {7u, std::nullopt, std::nullopt}, false},
      {"the portal's answer decides", {0u, false, 0.0}, false},
      {"GNOME off on a KDE desktop", {std::nullopt, false, 1.0}, true},
      {"KDE off with GNOME's default on", {std::nullopt, true, 0.0}, true},
  };
  for (const auto& k : cases) EXPECT_EQ(DesktopReducesMotion(k.a), k.reduce) << k.name;
}

// No answer must stay distinct from a negative one: the text false yields the value false, while
// an error message or empty output yields nothing and leaves the decision to other sources.
TEST(DesktopMotionDecision, ParsingWhatTheToolsPrint) {
  EXPECT_EQ(ParseGSettingsBoolean("false\n"), false);
  EXPECT_EQ(ParseGSettingsBoolean("true"), true);
  EXPECT_EQ(ParseGSettingsBoolean("No such schema \"org.gnome.desktop.interface\""), std::nullopt);
  EXPECT_EQ(ParseGSettingsBoolean(""), std::nullopt);

  // The key counts only inside the KDE group. Spaces around the equals sign, CRLF line ends and
  // the [$i] marker after the key are accepted, while words and negative numbers give no factor.
  const struct {
    const char* text;
    std::optional<double> factor;
  } files[] = {
      {"[KDE]\nAnimationDurationFactor=0\n", 0.0},
      {"[General]\nAnimationDurationFactor=0\n[KDE]\nSingleClick=false\n", std::nullopt},
      {"[KDE]\nAnimationDurationFactor[$i]=0.5\n", 0.5},
      {"[KDE]\r\nAnimationDurationFactor = 0.125\r\n[Icons]\nTheme=x\n", 0.125},
      {"[KDE]\nAnimationDurationFactor=fast\n", std::nullopt},
      {"[KDE]\nAnimationDurationFactor=-1\n", std::nullopt},
      {"", std::nullopt},
      {"\xff\xfe[KDE\n=\n[", std::nullopt},
  };
  for (const auto& f : files)
    EXPECT_EQ(ParseKdeAnimationFactor(QByteArray(f.text)), f.factor) << f.text;
}

// The Settings interface as a portal serves it; `oldPortal` has only Read,
// whose value comes wrapped once more.
class StandInSettings : public QDBusVirtualObject {
 public:
  // When set, ReadOne is refused as an unknown method, so the reader gets an answer only by
  // falling back to Read.
  bool oldPortal = false;
  // Keyed by namespace and key, the two arguments of a read call.
  std::map<std::pair<QString, QString>, QVariant> values;

  QString introspect(const QString&) const override { return {}; }
  // Returning false leaves a message to Qt as unhandled. Each call handled here gets exactly one
  // reply, an error or a value, so the caller need not wait for its timeout.
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    QMutexLocker lock(&mutex_);
    if (m.interface() != "org.freedesktop.portal.Settings") return false;
    const bool readOne = m.member() == "ReadOne";
    if (!readOne && m.member() != "Read") return false;
    if (readOne && oldPortal) {
      bus.send(m.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "No such method"));
      return true;
    }
    // A missing argument becomes an empty string here instead of an access past the list, and then
    // normally ends in the NotFound reply.
    const auto it = values.find(
        {m.arguments().value(0).toString(), m.arguments().value(1).toString()});
    if (it == values.end()) {
      bus.send(m.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting"));
      return true;
    }
    QVariant v = QVariant::fromValue(QDBusVariant(it->second));
    // For 1u, ReadOne replies with a variant holding 1, and Read with a variant holding a variant
    // holding 1. The reader has to unwrap both forms.
    if (!readOne) v = QVariant::fromValue(QDBusVariant(v));
    bus.send(m.createReply(v));
    return true;
  }

 private:
  QMutex mutex_;
};

class DesktopMotionReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GuiApp();
    // Started before PATH is narrowed below, since the daemon itself must be found on the real
    // path. It stays in the foreground so that killing this process ends the bus.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon is needed";
    // The daemon prints its address once it has one, so this wait must come before the line is
    // read.
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    for (const char* name :
         {"DBUS_SESSION_BUS_ADDRESS", "PATH", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
      saved[name] = qgetenv(name);
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    // Only the stand-ins: no gsettings, no kdeglobals of this machine.
    QDir().mkpath(Path("bin"));
    QDir().mkpath(Path("config"));
    QDir().mkpath(Path("system"));
    qputenv("PATH", Path("bin").toLocal8Bit());
    // The first folder holds the user's settings and the next one the system defaults. Both start
    // empty, and a test adds a kdeglobals where it needs one.
    qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", Path("system").toLocal8Bit());
  }
  void TearDown() override {
    // Only tests that called ServePortal have a running thread. The connection goes first so that
    // no more calls arrive, and the wait is needed because Qt aborts the program when a running
    // QThread is destroyed.
    if (serving.isRunning()) {
      QDBusConnection::disconnectFromBus("stand-in-portal");
      serving.quit();
      serving.wait();
    }
    for (const auto& [name, value] : saved) qputenv(name.c_str(), value);
    daemon.kill();
    // kill only sends the signal, so this waits for the daemon to be gone before its QProcess is
    // destroyed.
    daemon.waitForFinished();
  }
  QString Path(const QString& name) { return QString::fromStdString(dir.File(name.toStdString())); }
  // Puts the portal on the private bus under the real service name and path, over a named
  // connection of its own that tests can fetch again.
  void ServePortal() {
    QDBusConnection bus = QDBusConnection::connectToBus(address, "stand-in-portal");
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/portal/desktop", &portal,
                                          QDBusConnection::SubPath));
    // A read holds the test's thread until the reply comes. The portal therefore has to answer
    // from another thread.
    portal.moveToThread(&serving);
    serving.start();
  }
  // A gsettings that answers `get` with `value` and stays quiet on `monitor`.
  void StandInGSettings(const char* value) {
    // The script compares its first three arguments with the one expected query, so a reader
    // asking for another schema or key gets exit code 1 and no value.
    QFile f(Path("bin/gsettings"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\n"
                       "[ \"$1 $2 $3\" = \"get org.gnome.desktop.interface enable-animations\" ] "
                       "&& { echo ") +
            value + "; exit 0; }\n[ \"$1\" = monitor ] && exec sleep 30\nexit 1\n");
    // Closed before use: this writes out the buffered script, and Linux refuses to run a file that
    // is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The factor stands between other groups and keys, so the reader has to find the right group and
  // key in it.
  void Kdeglobals(const char* folder, const char* factor) {
    QFile f(Path(QString(folder) + "/kdeglobals"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[General]\nColorScheme=Breeze\n\n[KDE]\nAnimationDurationFactor=") +
            factor + "\nSingleClick=false\n");
  }

  QProcess daemon;
  QString address;
  std::map<std::string, QByteArray> saved;
  QThread serving;
  StandInSettings portal;
  test::TempDir dir;
};

using Values = std::map<std::pair<QString, QString>, QVariant>;
const std::pair<QString, QString> kReduced{"org.freedesktop.appearance", "reduced-motion"};
const std::pair<QString, QString> kGnome{"org.gnome.desktop.interface", "enable-animations"};
const std::pair<QString, QString> kKde{"org.kde.kdeglobals.KDE", "AnimationDurationFactor"};

// Several cases give a second source the opposite answer. With GNOME off in the portal, for
// example, gsettings prints true, so the expected result appears only if the portal is preferred.
TEST_F(DesktopMotionReaders, EachDesktopsWayOfSayingIt) {
  struct Case {
    const char* name;
    bool portal;
    bool oldPortal;
    Values values;
    const char* gsettings;  // what the stand-in prints, or null for no program
    const char* userKde;    // the user's factor, or null for no file
    const char* systemKde;  // the system default's
    bool reduce;
  };
  const Case cases[] = {
      {"nothing answers", false, false, {}, nullptr, nullptr, nullptr, false},
      {"GNOME off, through the portal",
       true,
       false,
       {{kGnome, false}},
       "true",
       nullptr,
       nullptr,
       true},
      {"GNOME on, through the portal",
       true,
       false,
       {{kGnome, true}},
       "false",
       nullptr,
       nullptr,
       false},
      {"GNOME off, through GSettings", false, false, {}, "false", nullptr, nullptr, true},
      {"GNOME on, through GSettings", false, false, {}, "true", nullptr, nullptr, false},
      {"a portal without GNOME's key asks GSettings",
       true,
       false,
       {},
       "false",
       nullptr,
       nullptr,
       true},
      {"KDE instant", false, false, {}, nullptr, "0", nullptr, true},
      {"KDE normal", false, false, {}, nullptr, "1", nullptr, false},
      {"KDE instant by the system default", false, false, {}, nullptr, nullptr, "0", true},
      {"the user's KDE setting over the system's", false, false, {}, nullptr, "1", "0", false},
      {"KDE through the portal", true, false, {{kKde, 0.0}}, nullptr, "1", nullptr, true},
      {"portal reduce", true, false, {{kReduced, 1u}}, "true", "1", nullptr, true},
      {"portal no preference decides", true, false, {{kReduced, 0u}}, "false", "0", nullptr, false},
      {"an older portal's Read", true, true, {{kReduced, 1u}}, nullptr, nullptr, nullptr, true},
      {"an older portal without the appearance key",
       true,
       true,
       {{kGnome, false}},
       nullptr,
       nullptr,
       nullptr,
       true},
  };
  // One reader serves all the cases, so each Read has to ask the sources again. An answer kept
  // from an earlier case would spoil the next.
  auto reader = MakeSystemDesktopMotion();
  ServePortal();
  // The name is already in use by ServePortal, so Qt hands back that same connection, the one that
  // can give up and retake the service name.
  QDBusConnection bus = QDBusConnection::connectToBus(address, "stand-in-portal");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Without the portal its name has no owner, as on a desktop without one.
    if (k.portal)
      ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
    else
      bus.unregisterService("org.freedesktop.portal.Desktop");
    // Changes the values in the portal's own thread and waits until that is done, so the next read
    // sees them and the references captured stay valid. The call would deadlock if the portal
    // lived in the test's thread.
    QMetaObject::invokeMethod(
        &portal,
        [&] {
          portal.oldPortal = k.oldPortal;
          portal.values = k.values;
        },
        Qt::BlockingQueuedConnection);
    // Clears what the case before left behind, since a null in the table means that the program or
    // file does not exist.
    QFile::remove(Path("bin/gsettings"));
    QFile::remove(Path("config/kdeglobals"));
    QFile::remove(Path("system/kdeglobals"));
    if (k.gsettings) StandInGSettings(k.gsettings);
    if (k.userKde) Kdeglobals("config", k.userKde);
    if (k.systemKde) Kdeglobals("system", k.systemKde);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(DesktopReducesMotion(reader->Read()), k.reduce);
    EXPECT_LT(clock.elapsed(), 3000) << "every source is asked within a bound";
  }
}

// Watching starts before anything is sent, as a signal sent earlier would be lost.
TEST_F(DesktopMotionReaders, APortalSignalAndANewKdeglobalsTellTheWatcher) {
  ServePortal();
  auto reader = MakeSystemDesktopMotion();
  QObject context;
  int calls = 0;
  reader->Watch(&context, [&] { ++calls; });
  auto waitFor = [&](int n) { return WaitFor([&] { return calls >= n; }, 5000); };
  // Some other setting: not ours.
  QDBusConnection bus = QDBusConnection::connectToBus(address, "stand-in-portal");
  // Sent over the connection that owns the portal's name, so it arrives as a signal from the
  // portal itself. Only its key differs from the one that should count.
  QDBusMessage other = QDBusMessage::createSignal(
      "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
  other << QString("org.freedesktop.appearance") << QString("color-scheme")
        << QVariant::fromValue(QDBusVariant(1u));
  ASSERT_TRUE(bus.send(other));
  QDBusMessage ours = QDBusMessage::createSignal(
      "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
  ours << QString("org.freedesktop.appearance") << QString("reduced-motion")
       << QVariant::fromValue(QDBusVariant(1u));
  ASSERT_TRUE(bus.send(ours));
  // Messages from one connection arrive in order, so the unrelated signal has come in before the
  // one waited for here.
  ASSERT_TRUE(waitFor(1));
  // Gives a second, unwanted call the chance to arrive. Without it the count could be checked too
  // early.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(calls, 1) << "only the motion settings count";

  // KDE writes a new file in place of the old.
  Kdeglobals("config", "0");
  // No kdeglobals existed in this test before, so the watcher must also notice a file that newly
  // appears.
  EXPECT_TRUE(waitFor(2));
}

// Run by the test below in a process of its own: the watcher starts its
// gsettings monitor, then the program leaves through _exit as a show ended
// by a signal does, past every destructor.
TEST(DesktopMotionExit, DISABLED_WatchThenExitAtOnce) {
  test::GuiApp();
  const QString pidFile = qEnvironmentVariable("MONITOR_PID_FILE");
  auto reader = MakeSystemDesktopMotion();
  QObject context;
  reader->Watch(&context, [] {});
  QElapsedTimer t;
  t.start();
  // A file not yet written has size 0. Events are processed meanwhile so that the start of the
  // monitor can go on, for at most five seconds.
  while (QFileInfo(pidFile).size() == 0 && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Code 3 tells the parent test that no monitor came up, which would make its check of the
  // monitor's end meaningless.
  _exit(QFileInfo(pidFile).size() > 0 ? 0 : 3);
}

TEST_F(DesktopMotionReaders, TheGSettingsMonitorEndsWithAProgramThatExitsAtOnce) {
  const QString pidFile = Path("monitor.pid");
  QFile f(Path("bin/gsettings"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(("#!/bin/sh\n[ \"$1\" = monitor ] && { echo $$ > '" + pidFile +
           "'; exec /bin/sleep 30; }\nexit 1\n").toLocal8Bit());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess child;
  // Taken after SetUp, so the child inherits the private bus and the narrowed PATH.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MONITOR_PID_FILE", pidFile);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  // The test is disabled in normal runs, so the filter alone would not start it. The first option
  // is needed as well.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=DesktopMotionExit.DISABLED_WatchThenExitAtOnce"});
  ASSERT_TRUE(child.waitForFinished(20000));
  ASSERT_EQ(child.exitCode(), 0) << "the monitor was not started";
  QFile read(pidFile);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  const pid_t pid = read.readAll().trimmed().toInt();
  // Unreadable text converts to 0, and kill with 0 would signal this program's own process group.
  ASSERT_GT(pid, 0);
  // Gone, or a zombie waiting for its new parent to collect it.
  auto alive = [pid] {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = stat.readAll();
    // The state letter follows the name in brackets, and a name may itself hold a bracket, so the
    // last one is sought. In "4711 (sleep) S" it is at 11 and the state at 13.
    const int close = s.lastIndexOf(')');
    return close > 0 && s.mid(close + 2, 1) != "Z";
  };
  // The monitor may end a moment after the program, so it is polled for up to five seconds.
  QElapsedTimer t;
  t.start();
  while (alive() && t.elapsed() < 5000) QThread::msleep(20);
  EXPECT_FALSE(alive()) << "gsettings monitor " << pid << " outlived the program";
  // After a failure the monitor is ended here, so that it does not stay behind on the machine.
  if (alive()) ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace saver
