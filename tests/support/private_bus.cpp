/*
 * Starts a daemon, points the session bus variable at the address it prints, and opens a separate
 * named connection on which Serve registers objects.
 */
#include "support/private_bus.h"

#include <QDBusVirtualObject>

namespace saver::test {
namespace {
constexpr const char* kStandIns = "stand-ins";
}

PrivateBus::PrivateBus() {
  daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
  if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
  address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
  savedAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit());
  QDBusConnection::connectToBus(address_, kStandIns);
  serving_.start();
}

PrivateBus::~PrivateBus() {
  QDBusConnection::disconnectFromBus(kStandIns);
  // The thread has to finish before its QThread member is destroyed, which is fatal while it runs.
  serving_.quit();
  serving_.wait();
  // address_ is set only once the variable is about to be replaced, so a failed start restores
  // nothing.
  if (Running()) qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_);
  daemon_.kill();
  daemon_.waitForFinished();
}

QDBusConnection PrivateBus::Connection() const { return QDBusConnection(kStandIns); }

bool PrivateBus::Serve(const QString& service, const QString& path, QDBusVirtualObject* object) {
  QDBusConnection bus = Connection();
  if (!bus.isConnected() || !bus.registerService(service) ||
      !bus.registerVirtualObject(path, object, QDBusConnection::SubPath))
    return false;
  // Calls to the object now run in serving_'s event loop, so a caller blocked in the test's thread
  // still gets its reply.
  object->moveToThread(&serving_);
  return true;
}

}  // namespace saver::test
