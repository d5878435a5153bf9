// The portal requests against a stand-in portal on a private session bus:
// the Response taken, a portal that never answers left within the bound
// (and its request closed), the wallpaper file handed over.
#include "platform/desktop_portal.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QUrl>

#include "platform/wallpaper_desktop.h"
#include "support/gui_app.h"
#include "support/private_bus.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Answers Screenshot and SetWallpaperFile as the portal does, or not at all.
class StandInPortal : public QDBusVirtualObject {
 public:
  // Set before the request is made, because handleMessage reads it without the mutex. When true, a
  // request still gets its method reply with the request path, but no Response signal follows.
  bool silent = false;
  QString uri;  // of the screenshot

  QStringList Calls() {
    QMutexLocker lock(&mutex_);
    return calls_;
  }
  QByteArray WallpaperBytes() {
    QMutexLocker lock(&mutex_);
    return wallpaper_;
  }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    {
      // Noted before any branch, so calls that are left without a Response or not handled at all
      // show up in Calls() too. An entry is the member, a space and the object path, which lets a
      // test look for "Close /org/...".
      QMutexLocker lock(&mutex_);
      calls_ << m.member() + " " + m.path();
    }
    if (m.member() == "Close") {
      bus.send(m.createReply());
      return true;
    }
    // False tells QtDBus that this object did not handle the message.
    if (m.member() != "Screenshot" && m.member() != "SetWallpaperFile") return false;
    // The options map is the last argument of both methods. It arrives as a marshalled
    // QDBusArgument, hence qdbus_cast rather than a plain variant conversion.
    const QVariantMap options = qdbus_cast<QVariantMap>(m.arguments().last());
    // The request path is built from the caller's unique name and its token, so the caller can
    // know it beforehand: ":1.42" loses its colon and becomes "1_42", giving
    // .../request/1_42/<handle_token>.
    QString sender = m.service().mid(1);
    sender.replace('.', '_');
    const QString request = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                            options.value("handle_token").toString();
    // The method reply carries only the request's path. The outcome comes separately, as a
    // Response signal sent from that same path.
    bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    if (silent) return true;
    QVariantMap results;
    if (m.member() == "Screenshot") {
      results["uri"] = uri;
    } else {
      QFile f;
      // For the wallpaper call the descriptor is the second argument. A QFile opened on a
      // descriptor does not own it, so `fd` has to stay alive until the bytes are read.
      const QDBusUnixFileDescriptor fd = m.arguments().value(1).value<QDBusUnixFileDescriptor>();
      if (fd.isValid() && f.open(fd.fileDescriptor(), QIODevice::ReadOnly)) {
        QMutexLocker lock(&mutex_);
        wallpaper_ = f.readAll();
      }
    }
    QDBusMessage response = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request",
                                                       "Response");
    // Code 0 means success. It must be a uint, since the signal's signature is a uint followed by
    // a string-to-variant map.
    response << uint(0) << results;
    bus.send(response);
    return true;
  }

 private:
  QMutex mutex_;
  QStringList calls_;
  QByteArray wallpaper_;
};

class DesktopPortal : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can take the bus and
  // the portal as being there.
  void SetUp() override {
    test::GuiApp();
    bus = std::make_unique<test::PrivateBus>();
    ASSERT_TRUE(bus->Running()) << "dbus-daemon is needed";
    ASSERT_TRUE(
        bus->Serve("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", &portal));
  }
  // The bus was handed a pointer to `portal`, so it goes first while the portal still exists. The
  // order of the members below keeps the same rule: they are destroyed from the last to the first.
  void TearDown() override { bus.reset(); }
  StandInPortal portal;
  std::unique_ptr<test::PrivateBus> bus;
  test::TempDir dir;
};

TEST_F(DesktopPortal, TheScreenshotIsTheFileTheResponseNames) {
  QImage desktop(64, 48, QImage::Format_RGB32);
  desktop.fill(qRgb(10, 200, 30));
  const QString file = QString::fromStdString(dir.File("Screenshot.png"));
  ASSERT_TRUE(desktop.save(file));
  portal.uri = QUrl::fromLocalFile(file).toString();
  PortalAnswer answer;
  const QImage got = PortalScreenshot(2000, &answer);
  EXPECT_EQ(answer.state, PortalAnswer::State::Answered) << answer.reason.toStdString();
  // QImage comparison takes the format into account, and a PNG may load in another one than it was
  // saved from; both sides are brought to RGB32 first. PNG is lossless, so the pixels must match
  // exactly.
  EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), desktop);
  EXPECT_TRUE(QFile::exists(file)) << "the portal's file is left alone";
}

TEST_F(DesktopPortal, APortalThatNeverAnswersIsLeftWithinTheBound) {
  portal.silent = true;
  PortalAnswer answer;
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(PortalScreenshot(400, &answer).isNull());
  EXPECT_LT(clock.elapsed(), 1000) << "a bound, not the bus's own 25 s";
  EXPECT_EQ(answer.state, PortalAnswer::State::TimedOut);
  // The request is closed, not left open on the portal.
  for (int i = 0; i < 100 && !portal.Calls().join('\n').contains("Close /"); ++i)
    QThread::msleep(10);
  // The loop above polls for about a second at most (100 rounds of 10 ms), as the Close may be
  // recorded only after PortalScreenshot has returned.
  EXPECT_TRUE(portal.Calls().join('\n').contains("Close /org/freedesktop/portal/desktop/request/"))
      << portal.Calls().join('\n').toStdString();
}

TEST_F(DesktopPortal, TheWallpaperFileGoesToThePortalWhereTheDesktopHasNoTool) {
  const QString file = QString::fromStdString(dir.File("w.bmp"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("BM picture bytes");
  f.close();
  // PATH belongs to the whole process, so it is put back right after the call, before the results
  // are checked.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir.path().c_str());  // no settings tool of any desktop
  const DesktopOutcome r = SetDesktopWallpaper(file, 1, "sway", nullptr);
  qputenv("PATH", path);
  EXPECT_TRUE(r.done) << r.reason.toStdString();
  // handleMessage stores the bytes before it sends the Response, so a caller that waited for the
  // Response finds them here without polling.
  EXPECT_EQ(portal.WallpaperBytes(), "BM picture bytes");
}

}  // namespace
}  // namespace saver
