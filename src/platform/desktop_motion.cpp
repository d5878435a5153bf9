#include "platform/desktop_motion.h"

#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QStandardPaths>

#include "platform/desktop_portal.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace saver {

bool DesktopReducesMotion(const DesktopMotionAnswers& a) {
  // Unknown values mean no preference, as the portal documents.
  if (a.portalReducedMotion) return *a.portalReducedMotion == 1;
  if (a.gnomeAnimations && !*a.gnomeAnimations) return true;
  return a.kdeAnimationFactor && *a.kdeAnimationFactor <= 0;
}

std::optional<bool> ParseGSettingsBoolean(const QString& printed) {
  const QString word = printed.trimmed();
  if (word == "true") return true;
  if (word == "false") return false;
  return std::nullopt;
}

std::optional<double> ParseKdeAnimationFactor(const QByteArray& kdeglobals) {
  bool inKde = false;
  std::optional<double> found;
  for (QByteArray line : kdeglobals.split('\n')) {
    line = line.trimmed();
    if (line.startsWith('[')) {
      inKde = line == "[KDE]";
      continue;
    }
    if (!inKde) continue;
    const int eq = line.indexOf('=');
    if (eq < 0) continue;
    // A key may carry flags such as [$i] (immutable) before the '='.
    QByteArray key = line.left(eq).trimmed();
    if (const int flag = key.indexOf('['); flag >= 0) key = key.left(flag).trimmed();
    if (key != "AnimationDurationFactor") continue;
    bool ok = false;
    const double v = line.mid(eq + 1).trimmed().toDouble(&ok);
    if (ok && v >= 0) found = v;
  }
  return found;
}

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kGnomeInterface = "org.gnome.desktop.interface";
constexpr const char* kKdeGroup = "org.kde.kdeglobals.KDE";
constexpr int kCallMs = 500;  // a desktop that keeps us waiting longer says nothing

QString NewConnectionName() {
  static QAtomicInt counter;
  return QString("saver-motion-%1").arg(counter.fetchAndAddRelaxed(1));
}

QVariant Unwrapped(QVariant v) {
  // Read (the portal's first version) wraps the value once more.
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    v = v.value<QDBusVariant>().variant();
  return v;
}

enum class PortalState { Unknown, Absent, Present };

// One value through ReadOne, or Read on a portal without it.
std::optional<QVariant> PortalValue(QDBusConnection& bus, PortalState& state, const QString& ns,
                                    const QString& key) {
  if (state == PortalState::Absent) return std::nullopt;
  for (const char* method : {"ReadOne", "Read"}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kSettings, method);
    // A screensaver does not wait for a portal to be started for it.
    call.setAutoStartService(false);
    call << ns << key;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      state = PortalState::Present;
      return Unwrapped(reply.arguments().front());
    }
    const QString error = reply.errorName();
    if (error == "org.freedesktop.DBus.Error.UnknownMethod") continue;
    // Anything but "no such setting" means no portal worth asking again.
    if (!error.startsWith("org.freedesktop.portal.Error")) state = PortalState::Absent;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<bool> GSettingsAnimations() {
  const QString program = QStandardPaths::findExecutable("gsettings");
  if (program.isEmpty()) return std::nullopt;
  QProcess p;
  p.start(program, {"get", kGnomeInterface, "enable-animations"});
  if (!p.waitForFinished(kCallMs * 2)) {
    p.kill();
    p.waitForFinished();
    return std::nullopt;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return ParseGSettingsBoolean(QString::fromUtf8(p.readAllStandardOutput()));
}

QString UserKdeglobals() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kdeglobals";
}

std::optional<double> KdeglobalsFactor() {
  // The user's file first, then the system's defaults.
  for (const QString& folder :
       QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
    QFile f(folder + "/kdeglobals");
    // Bounded: a settings file is small, a huge one is not read whole.
    if (!f.open(QIODevice::ReadOnly)) continue;
    if (const auto v = ParseKdeAnimationFactor(f.read(1 << 20))) return v;
  }
  return std::nullopt;
}

// Lives as a child of the watching context: its bus connection, the file
// watcher and the gsettings monitor go with it.
class MotionWatch : public QObject {
  Q_OBJECT
 public:
  MotionWatch(QObject* context, std::function<void()> changed)
      : QObject(context), changed_(std::move(changed)), connection_(NewConnectionName()) {
    QDBusConnection bus = SessionBusNamed(connection_);
    // The slot's argument types are found by name: unregistered, the bus
    // layer never calls it.
    qRegisterMetaType<QDBusVariant>();
    if (bus.isConnected())
      bus.connect(kService, kPath, kSettings, "SettingChanged", this,
                  SLOT(SettingChanged(QString, QString, QDBusVariant)));
    // KDE writes its file anew: the folder shows the replacement.
    const QString file = UserKdeglobals();
    files_.addPath(QFileInfo(file).absolutePath());
    if (QFile::exists(file)) files_.addPath(file);
    connect(&files_, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
    kdeglobalsTime_ = QFileInfo(file).lastModified();
    // Other programs write in the same folder: only a new kdeglobals counts.
    connect(&files_, &QFileSystemWatcher::directoryChanged, this, [this, file] {
      const QDateTime time = QFileInfo(file).lastModified();
      if (time == kdeglobalsTime_) return;
      kdeglobalsTime_ = time;
      if (QFile::exists(file) && !files_.files().contains(file)) files_.addPath(file);
      Changed();
    });
    const QString gsettings = QStandardPaths::findExecutable("gsettings");
    if (!gsettings.isEmpty()) {
      connect(&monitor_, &QProcess::readyReadStandardOutput, this, [this] {
        monitor_.readAllStandardOutput();
        Changed();
      });
      // A show ended by a signal leaves through _exit, past this object's
      // destructor: the monitor ends with its parent instead.
      const pid_t parent = getpid();
      monitor_.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
      });
      monitor_.start(gsettings, {"monitor", kGnomeInterface, "enable-animations"});
    }
  }
  ~MotionWatch() override {
    if (monitor_.state() != QProcess::NotRunning) {
      monitor_.kill();
      monitor_.waitForFinished(1000);
    }
    QDBusConnection::disconnectFromBus(connection_);
  }

 public Q_SLOTS:
  void SettingChanged(const QString& ns, const QString& key, const QDBusVariant&) {
    if ((ns == kAppearance && key == "reduced-motion") ||
        (ns == kGnomeInterface && key == "enable-animations") ||
        (ns == kKdeGroup && key == "AnimationDurationFactor"))
      Changed();
  }

 private:
  void Changed() {
    if (changed_) changed_();
  }
  std::function<void()> changed_;
  QString connection_;
  QFileSystemWatcher files_;
  QDateTime kdeglobalsTime_;
  QProcess monitor_;
};

class SystemDesktopMotion : public DesktopMotion {
 public:
  DesktopMotionAnswers Read() override {
    DesktopMotionAnswers a;
    const QString name = NewConnectionName();
    {
      QDBusConnection bus = SessionBusNamed(name);
      PortalState state = bus.isConnected() ? PortalState::Unknown : PortalState::Absent;
      if (const auto v = PortalValue(bus, state, kAppearance, "reduced-motion");
          v && v->canConvert<uint>())
        a.portalReducedMotion = v->toUInt();
      if (const auto v = PortalValue(bus, state, kGnomeInterface, "enable-animations");
          v && v->userType() == QMetaType::Bool)
        a.gnomeAnimations = v->toBool();
      if (const auto v = PortalValue(bus, state, kKdeGroup, "AnimationDurationFactor")) {
        bool ok = false;
        const double f = v->toDouble(&ok);
        if (ok && f >= 0) a.kdeAnimationFactor = f;
      }
    }
    QDBusConnection::disconnectFromBus(name);
    if (!a.gnomeAnimations) a.gnomeAnimations = GSettingsAnimations();
    if (!a.kdeAnimationFactor) a.kdeAnimationFactor = KdeglobalsFactor();
    return a;
  }

  void Watch(QObject* context, std::function<void()> changed) override {
    new MotionWatch(context, std::move(changed));
  }
};

}  // namespace

std::shared_ptr<DesktopMotion> MakeSystemDesktopMotion() {
  return std::make_shared<SystemDesktopMotion>();
}

}  // namespace saver

#include "desktop_motion.moc"
