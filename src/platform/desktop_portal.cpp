// The desktop portal's requests: the call, then the Request object's
// Response signal. Each request runs on a thread of its own with its own
// bus connection, so the waiting never runs the caller's events, and the
// caller waits no longer than the bound even when the bus is slow.
#include "platform/desktop_portal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <memory>

namespace saver {
namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// Takes the Request's Response in the request's thread.
class ResponseReceiver : public QObject {
  Q_OBJECT
 public:
  explicit ResponseReceiver(QEventLoop* loop) : loop_(loop) {}
  // Tells a real answer from the timer ending the loop.
  bool arrived = false;
  // Starts as a refusal, so only a received code of 0 can read as success.
  uint response = 2;
  QVariantMap results;

 public Q_SLOTS:
  void Response(uint code, const QVariantMap& map) {
    arrived = true;
    response = code;
    results = map;
    loop_->quit();
  }

 private:
  QEventLoop* loop_;
};

struct Outcome {
  PortalAnswer answer;
  QVariantMap results;
};

PortalAnswer Answer(PortalAnswer::State state, QString reason) {
  PortalAnswer a;
  a.state = state;
  a.reason = std::move(reason);
  return a;
}

// These errors say that no portal, or none with the asked interface, is there; the caller sorts
// other errors into timeouts and failures.
bool MeansAbsent(const QString& error) {
  for (const char* e :
       {"ServiceUnknown", "NameHasNoOwner", "UnknownMethod", "UnknownInterface", "UnknownObject"})
    if (error == QString("org.freedesktop.DBus.Error.") + e) return true;
  return false;
}

Outcome RunRequest(const QString& interface, const QString& method, QVariantList args,
                   QVariantMap options, int timeoutMs) {
  // One deadline covers connecting, the call and the wait: if the first two take 300 of 1000 ms,
  // 700 are left for the Response.
  const QDeadlineTimer deadline(timeoutMs);
  // Keeps connection names and tokens apart when requests overlap in one process.
  static QAtomicInt counter;
  const int n = counter.fetchAndAddRelaxed(1);
  const QString connection = QString("saver-portal-%1").arg(n);
  Outcome out;
  {
    QDBusConnection bus = SessionBusNamed(connection);
    if (!bus.isConnected()) {
      out.answer = Answer(PortalAnswer::State::Absent,
                          "no session bus (" + bus.lastError().message() + ")");
    } else {
      // The Request's path is known before the call: its Response cannot
      // come before we listen.
      const QString token = QString("saver%1_%2").arg(getpid()).arg(n);
      // The path holds the caller's bus name without its colon and with dots as underscores:
      // ":1.42" with process 4321 and n 0 gives a path ending in "/request/1_42/saver4321_0".
      QString sender = bus.baseService().mid(1);
      sender.replace('.', '_');
      QString handle = QString("%1/request/%2/%3").arg(kPath, sender, token);
      QEventLoop loop;
      ResponseReceiver receiver(&loop);
      const char* slot = SLOT(Response(uint, QVariantMap));
      bus.connect(kService, handle, kRequest, "Response", &receiver, slot);
      options["handle_token"] = token;
      args << options;
      QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
      call.setArguments(args);
      // Blocks this thread without running its events: a Response that comes meanwhile is queued
      // and delivered once loop.exec() runs. A spent deadline still gives the call 1 ms.
      const QDBusMessage reply = bus.call(call, QDBus::Block,
                                          int(std::max<qint64>(1, deadline.remainingTime())));
      if (reply.type() != QDBusMessage::ReplyMessage) {
        // NoReply is what a call past its time limit comes back with, so it counts as TimedOut
        // rather than Failed.
        out.answer = Answer(MeansAbsent(reply.errorName()) ? PortalAnswer::State::Absent
                            : reply.errorName() == "org.freedesktop.DBus.Error.NoReply"
                                ? PortalAnswer::State::TimedOut
                                : PortalAnswer::State::Failed,
                            "the desktop portal's " + interface.section('.', -1) + " (" +
                                reply.errorMessage() + ")");
      } else {
        // Older portals chose the path themselves.
        const QString given = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!given.isEmpty() && given != handle) {
          bus.disconnect(kService, handle, kRequest, "Response", &receiver, slot);
          // handle must follow the path in use, since Close and the last disconnect go by it.
          handle = given;
          bus.connect(kService, handle, kRequest, "Response", &receiver, slot);
        }
        QTimer::singleShot(int(std::max<qint64>(0, deadline.remainingTime())), &loop,
                           &QEventLoop::quit);
        loop.exec();
        if (receiver.arrived) {
          // Answered only says that a Response came; a cancelled or refused request has this state
          // too, so callers must also look at response.
          out.answer.state = PortalAnswer::State::Answered;
          out.answer.response = receiver.response;
          out.results = receiver.results;
          if (receiver.response == 1)
            out.answer.reason = "the desktop portal's request was cancelled";
          else if (receiver.response != 0)
            out.answer.reason = "the desktop portal refused";
        } else {
          out.answer = Answer(
              PortalAnswer::State::TimedOut,
              QString("the desktop portal did not answer within %1 ms").arg(timeoutMs));
          // Tells the portal to drop the request, as nobody waits for it now; send does not wait
          // for a reply.
          bus.send(QDBusMessage::createMethodCall(kService, handle, kRequest, "Close"));
        }
      }
      bus.disconnect(kService, handle, kRequest, "Response", &receiver, slot);
    }
  }
  // Stands outside the block so that bus and receiver are gone before the connection is closed by
  // its name.
  QDBusConnection::disconnectFromBus(connection);
  return out;
}

Outcome Request(const QString& interface, const QString& method, const QVariantList& args,
                const QVariantMap& options, int timeoutMs) {
  // Shared with the worker, which may outlive this call; for the same reason the lambda copies
  // what it uses.
  auto shared = std::make_shared<Outcome>();
  QThread* worker = QThread::create(
      [=] { *shared = RunRequest(interface, method, args, options, timeoutMs); });
  worker->start();
  // The request keeps to its bound; the margin covers a bus that is slow to
  // let us connect. Past it the thread is left to finish on its own.
  if (!worker->wait(QDeadlineTimer(timeoutMs + 250))) {
    // The QThread object belongs to the calling thread, so deleteLater takes effect in that
    // thread's event loop.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (worker->isFinished()) worker->deleteLater();  // it ended before the connection
    // A fresh Outcome, since the worker may still be writing to *shared.
    Outcome late;
    late.answer = Answer(PortalAnswer::State::TimedOut,
                         QString("the session bus did not answer within %1 ms").arg(timeoutMs));
    return late;
  }
  delete worker;
  return *shared;
}

}  // namespace

// connectToBus returns the existing connection when the name is in use, so a caller needs a fresh
// name for a connection of its own and ends it with disconnectFromBus.
QDBusConnection SessionBusNamed(const QString& name) {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                           : QDBusConnection::connectToBus(address, name);
}

PortalAnswer PortalSetWallpaperFile(const QString& path, int timeoutMs) {
  // The portal is handed an open descriptor instead of the path; O_CLOEXEC keeps it out of
  // programs started meanwhile.
  const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return Answer(PortalAnswer::State::Failed, "cannot open " + path + " for the desktop portal");
  const QDBusUnixFileDescriptor file(fd);  // holds a copy of its own
  close(fd);
  const QVariantMap options{{"show-preview", false}, {"set-on", QString("background")}};
  return Request("org.freedesktop.portal.Wallpaper", "SetWallpaperFile",
                 {QString(), QVariant::fromValue(file)}, options, timeoutMs)
      .answer;
}

QImage PortalScreenshot(int timeoutMs, PortalAnswer* answer) {
  const QVariantMap options{{"interactive", false}, {"modal", false}};
  Outcome o = Request("org.freedesktop.portal.Screenshot", "Screenshot", {QString()}, options,
                      timeoutMs);
  QImage picture;
  if (o.answer.state == PortalAnswer::State::Answered && o.answer.response == 0) {
    const QUrl uri(o.results.value("uri").toString());
    if (uri.isLocalFile()) picture.load(uri.toLocalFile());
    if (picture.isNull()) {
      // A success without a loadable picture, also when the address is not a local file, is turned
      // into a refusal, so a caller that sees 0 has a picture.
      o.answer.response = 2;
      o.answer.reason = "the desktop portal's screenshot " + uri.toString() + " cannot be read";
    }
  }
  // answer may be null; the null picture is then the only sign of failure.
  if (answer) *answer = o.answer;
  return picture;
}

}  // namespace saver

#include "desktop_portal.moc"
