// A session bus of the test's own (dbus-daemon), set as the session bus
// while it lives, with stand-in services answered on a thread of their own:
// the code under test may call them blocking.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QThread>

class QDBusVirtualObject;

namespace saver::test {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  bool Running() const { return !address_.isEmpty(); }
  const QString& Address() const { return address_; }
  // Serves `object` at `path` under the well-known `service` name; the
  // object moves to the serving thread.
  bool Serve(const QString& service, const QString& path, QDBusVirtualObject* object);
  // The stand-ins' own connection, to send their signals.
  QDBusConnection Connection() const;

 private:
  QProcess daemon_;
  QString address_;
  QByteArray savedAddress_;
  QThread serving_;
};

}  // namespace saver::test
