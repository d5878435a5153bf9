// saver-flash: plays Flash movies for the player, in a window that the player
// makes a child of its own, over its display panel. The player writes one command per line on our
// standard input and reads events, one per line, from our standard output:
//
//   load <n> <path, percent-encoded>   play   stop   unload
//   geometry <x> <y> <w> <h>           visible 0|1   input 0|1   menu 0|1
//   volume <0..100>                    quit
//
//   ready <window id>   state <n> playing|stopped   first <n>
//   size <n> <w> <h>    error <n> <text>            fatal <reason>
//   pointer move|left|right|middle   (input the movie took, for the player's
//                                     own exit and presentation handling)
//
// <n> numbers the movies so that a late event of the previous one is known.
//
// The movie is untrusted: the page lives under a scheme of our own that
// serves only the page, the emulator and the one movie being played; every
// other request (file:, http, WebSocket, ...) is refused before it leaves
// the engine. The page talks to us over a web channel, never the console, and
// the events go to the player on a descriptor no other process inherits.
#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWindow>

#include <fcntl.h>
#include <sys/prctl.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/command_line.h"
#include "ruffle_files.h"
#include "swf_movie.h"

namespace {

// The player's end of the events: our standard output as it was at start,
// kept on a descriptor of its own; standard output itself then goes where
// standard error goes, so nothing else we start can write an event.
int eventFd = STDOUT_FILENO;

void Emit(QByteArray line) {
  // One event per line, whatever a text in it holds.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  line += '\n';
  for (qsizetype done = 0; done < line.size();) {
    const ssize_t n = write(eventFd, line.constData() + done, size_t(line.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += n;
  }
}

[[noreturn]] void Fatal(const char* reason, int code) {
  Emit(QByteArray("fatal ") + reason);
  std::_Exit(code);
}

// The page and the emulator: the folder given, else beside an installed
// program, else beside this build's program.
QString FindDataFolder() {
  QStringList candidates;
  const QString env = qEnvironmentVariable("SAVER_FLASH_DATA");
  if (!env.isEmpty()) candidates << env;
  const QString exe = QFileInfo("/proc/self/exe").canonicalFilePath();
  const QString dir = QFileInfo(exe).absolutePath();
  candidates << dir + "/../share/saver/flash" << dir + "/flash-data";
  for (const QString& c : candidates)
    if (QFileInfo::exists(c + "/page.html") && QFileInfo::exists(c + "/ruffle/ruffle.js"))
      return QDir(c).canonicalPath();
  return {};
}

bool IsEmulatorFile(const QString& name) {
  for (const RuffleFile& f : kRuffleFiles)
    if (name == QLatin1String(f.name)) return true;
  return false;
}

// The emulator as the build checked it: every file with the checksum kept in
// the repository. The path of the first that differs, else empty.
QString ChangedEmulatorFile(const QString& data) {
  for (const RuffleFile& f : kRuffleFiles) {
    const QString path = data + "/ruffle/" + f.name;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file) ||
        hash.result().toHex() != QByteArray(f.sha256))
      return path;
  }
  return {};
}

// Tells the player of the pointer input our window takes: in its own process
// the player would have seen it in its input filter.
class PointerReport : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWindowType()) {
      if (event->type() == QEvent::MouseMove) {
        Emit("pointer move");
      } else if (event->type() == QEvent::MouseButtonPress) {
        const Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
        Emit(b == Qt::LeftButton    ? "pointer left"
             : b == Qt::RightButton ? "pointer right"
                                    : "pointer middle");
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// The engine's helper process; the engine aborts the whole program without it.
bool HelperFound() {
  const QString env = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
  if (!env.isEmpty()) return QFileInfo(env).isExecutable();
  return QFileInfo(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/QtWebEngineProcess")
      .isExecutable();
}

constexpr char kScheme[] = "saver";
const QString kPageUrl = "saver://flash/page.html";

// What the page may load: the page, the emulator's files and the one movie
// being played, all from folders fixed at start. Anything else fails as a
// missing file would.
class Box : public QWebEngineUrlSchemeHandler {
 public:
  explicit Box(QString data) : data_(std::move(data)) {}

  // The movie the player asked for; its URL names the number, so a page
  // still holding an earlier movie's URL gets nothing.
  QUrl SetMovie(int gen, const QString& path) {
    movieGen_ = gen;
    moviePath_ = path;
    return QUrl(QString("saver://flash/movie/%1.swf").arg(gen));
  }

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    QString file;
    QByteArray mime;
    const QString path = url.path();
    if (job->requestMethod() != "GET" || url.host() != "flash" || url.hasQuery()) {
      // nothing
    } else if (path == "/page.html") {
      file = data_ + "/page.html", mime = "text/html";
    } else if (path == "/page.js") {
      file = data_ + "/page.js", mime = "text/javascript";
    } else if (path == "/qwebchannel.js") {
      file = ":/qtwebchannel/qwebchannel.js", mime = "text/javascript";
    } else if (path.startsWith("/ruffle/")) {
      const QString name = path.mid(8);
      if (IsEmulatorFile(name)) {
        file = data_ + "/ruffle/" + name;
        mime = name.endsWith(".wasm") ? "application/wasm"
               : name.endsWith(".js") ? "text/javascript"
                                      : "application/octet-stream";
      }
    } else if (movieGen_ > 0 && path == QString("/movie/%1.swf").arg(movieGen_)) {
      file = moviePath_, mime = "application/x-shockwave-flash";
    }
    auto* f = new QFile(file, job);
    if (file.isEmpty() || !f->open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    job->reply(mime, f);
  }

 private:
  QString data_;
  int movieGen_ = 0;
  QString moviePath_;
};

// Nothing leaves the box: every request of another scheme (file:, http(s),
// WebSocket, data fetched from elsewhere) is refused before it is made. Only
// blob: stays, the page's own memory (the emulator runs its background timer
// from one).
class NoOtherScheme : public QWebEngineUrlRequestInterceptor {
 public:
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QString scheme = info.requestUrl().scheme();
    if (scheme != kScheme && scheme != "blob") info.block(true);
  }
};

// The page's side of the control channel: what it may tell, each a method of
// its own. Nothing here can say that the pointer moved or was pressed; only
// our own window's events do.
class Bridge : public QObject {
  Q_OBJECT

 public:
  std::function<void()> onLoaded;
  std::function<void()> onMissing;
  int gen = 0;  // the movie being played

  Q_INVOKABLE void loaded() {
    if (onLoaded) onLoaded();
  }
  Q_INVOKABLE void missing() {
    if (onMissing) onMissing();
  }
  Q_INVOKABLE void state(int g, const QString& s) {
    if (g == gen && (s == "playing" || s == "stopped"))
      Emit("state " + QByteArray::number(g) + " " + s.toLatin1());
  }
  Q_INVOKABLE void first(int g) {
    if (g == gen) Emit("first " + QByteArray::number(g));
  }
  Q_INVOKABLE void size(int g, int w, int h) {
    if (g == gen && w > 0 && h > 0)
      Emit("size " + QByteArray::number(g) + " " + QByteArray::number(w) + " " +
           QByteArray::number(h));
  }
  Q_INVOKABLE void error(int g, const QString& text) {
    if (g == gen) Emit("error " + QByteArray::number(g) + " " + text.left(200).toUtf8());
  }
};

class Page : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  // The console is no channel: it only goes to standard error, for debugging.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                const QString& source) override {
    if (qEnvironmentVariableIsSet("SAVER_FLASH_DEBUG"))
      std::fprintf(stderr, "saver-flash: page: %s (%s:%d)\n", qPrintable(message),
                   qPrintable(source), line);
  }
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // Only the page itself; a movie never leads the view elsewhere.
    return !isMainFrame || url == pageUrl;
  }

 public:
  QUrl pageUrl;
};

class Host {
 public:
  explicit Host(const QString& data) : box_(data) {
    // The player makes this window a child of its own and places it over its
    // display panel; the keyboard stays with the player.
    view_.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    view_.setContextMenuPolicy(Qt::NoContextMenu);
    // A profile of our own that keeps nothing on disk.
    profile_.installUrlSchemeHandler(kScheme, &box_);
    profile_.setUrlRequestInterceptor(&noOtherScheme_);
    profile_.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    page_ = new Page(&profile_, &view_);
    page_->setBackgroundColor(Qt::black);
    bridge_.onLoaded = [this] { OnLoaded(); };
    bridge_.onMissing = [] { Fatal("ruffle", 4); };
    channel_.registerObject("host", &bridge_);
    page_->setWebChannel(&channel_);
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    view_.setPage(page_);
    view_.resize(1, 1);
    view_.winId();
    page_->pageUrl = QUrl(kPageUrl);
    page_->load(page_->pageUrl);
    QObject::connect(page_, &QWebEnginePage::loadFinished, [this](bool ok) {
      if (!ok) Fatal("page", 4);
      saver::flash::SwfMovieInfo blank;
      blank.width = blank.height = 1;
      blank.frameRate = 12 << 8;
      const std::vector<uint8_t> swf = saver::flash::MakeWrapperSwf(blank, "");
      page_->runJavaScript(
          QString("saverWarm(%1)")
              .arg(JsString(QString::fromLatin1(
                  QByteArray(reinterpret_cast<const char*>(swf.data()), qsizetype(swf.size()))
                      .toBase64()))));
    });
  }

  void Command(const QByteArray& line) {
    if (!ready_) {
      pending_.push_back(line);
      return;
    }
    const QList<QByteArray> w = line.split(' ');
    const QByteArray& c = w[0];
    if (c == "load" && w.size() == 3) {
      Load(w[1].toInt(), QString::fromUtf8(QByteArray::fromPercentEncoding(w[2])));
    } else if (c == "play") {
      page_->runJavaScript("saverPlay()");
    } else if (c == "stop" || c == "unload") {
      page_->runJavaScript("saverStop()");
    } else if (c == "geometry" && w.size() == 5) {
      view_.setGeometry(w[1].toInt(), w[2].toInt(), qMax(1, w[3].toInt()), qMax(1, w[4].toInt()));
    } else if (c == "visible" && w.size() == 2) {
      view_.setVisible(w[1] == "1");
    } else if (c == "input" && w.size() == 2) {
      // Without input the pointer goes through to the panel below, which
      // is how the player sees a mouse move over the movie.
      view_.windowHandle()->setFlag(Qt::WindowTransparentForInput, w[1] != "1");
    } else if (c == "menu" && w.size() == 2) {
      page_->runJavaScript(QString("saverMenu(%1)").arg(w[1] == "1" ? "true" : "false"));
    } else if (c == "volume" && w.size() == 2) {
      page_->runJavaScript(QString("saverVolume(%1)").arg(qBound(0, w[1].toInt(), 100) / 100.0));
    } else if (c == "quit") {
      QApplication::quit();
    }
  }

 private:
  void OnLoaded() {
    if (ready_) return;
    ready_ = true;
    Emit("ready " + QByteArray::number(qulonglong(view_.winId())));
    const std::vector<QByteArray> queued = std::move(pending_);
    pending_.clear();
    for (const QByteArray& l : queued) Command(l);
  }

  void Load(int gen, const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable()) {
      Emit("error " + QByteArray::number(gen) + " unreadable");
      Emit("state " + QByteArray::number(gen) + " stopped");
      return;
    }
    bridge_.gen = gen;
    const QString url = box_.SetMovie(gen, fi.absoluteFilePath()).toString(QUrl::FullyEncoded);
    const auto info = saver::flash::ReadSwfMovieInfoFile(fi.absoluteFilePath().toStdString());
    QString wrapper;
    if (info && !info->actionScript3) {
      Emit("size " + QByteArray::number(gen) + " " + QByteArray::number(info->width) + " " +
           QByteArray::number(info->height));
      const std::vector<uint8_t> swf = saver::flash::MakeWrapperSwf(*info, url.toStdString());
      wrapper = QString::fromLatin1(
          QByteArray(reinterpret_cast<const char*>(swf.data()), qsizetype(swf.size())).toBase64());
    }
    page_->runJavaScript(
        QString("saverLoad(%1, %2, %3)").arg(gen).arg(JsString(url), JsString(wrapper)));
  }

  static QString JsString(const QString& s) {
    QString out = "\"";
    for (QChar ch : s) {
      if (ch == '"' || ch == '\\') out += '\\';
      if (ch.unicode() < 0x20) {
        out += QString("\\u%1").arg(ch.unicode(), 4, 16, QChar('0'));
        continue;
      }
      out += ch;
    }
    return out + "\"";
  }

  Box box_;
  NoOtherScheme noOtherScheme_;
  Bridge bridge_;
  QWebChannel channel_;
  // The profile outlives the view and its page.
  QWebEngineProfile profile_;
  QWebEngineView view_;
  Page* page_ = nullptr;
  bool ready_ = false;
  std::vector<QByteArray> pending_;
};

const char* kUsage =
    "usage: saver-flash [--help | --version]\n"
    "\n"
    "The Flash host of the player saver, which starts it: it plays Flash movies\n"
    "in a window that the player embeds, reads the player's commands on standard\n"
    "input and writes events on standard output, one a line. It is not started\n"
    "by hand. SAVER_FLASH_DATA names the folder of its page and emulator.\n";

// A person asking, answered before anything of the player's pipe is set up.
// The rest of the command line is Qt's.
bool AnsweredHelpOrVersion(int argc, char** argv) {
  saver::CommandLine own({{{"--help"}}, {{"--version"}}}, saver::CommandLine::Unknown::Skip);
  own.Parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!own.IsSet("--help") && !own.IsSet("--version")) return false;
  std::fputs(own.IsSet("--help") ? kUsage : saver::VersionLine("saver-flash").c_str(), stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv)) return 0;
  // Ends with the player, whatever way the player ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() == 1) return 1;
  eventFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (eventFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
  // The engine's sandbox cannot run as root, and the engine aborts there
  // unless told to go without it.
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (!HelperFound()) Fatal("helper", 3);
  const QString data = FindDataFolder();
  if (data.isEmpty()) Fatal("ruffle", 4);
  if (const QString changed = ChangedEmulatorFile(data); !changed.isEmpty()) {
    const QByteArray line = "the emulator file " + changed.toUtf8() +
                            " does not match the checksum it was built with; not started";
    std::fprintf(stderr, "saver-flash: %s\n", line.constData());
    Fatal(line.constData(), 4);
  }

  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
  // WebRTC: no peer connection may learn or use a local address.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName("saver-flash");
  Host host(data);
  PointerReport pointer;
  app.installEventFilter(&pointer);
  QByteArray buffer;
  constexpr qsizetype kMaxLine = 64 * 1024;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char chunk[4096];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
      // The player closed the pipe: it is gone or done with us.
      QApplication::quit();
      return;
    }
    buffer.append(chunk, n);
    qsizetype nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const QByteArray line = buffer.left(nl).trimmed();
      buffer.remove(0, nl + 1);
      if (!line.isEmpty()) host.Command(line);
    }
    if (buffer.size() > kMaxLine) buffer.clear();  // no line is that long
  });
  return app.exec();
}

#include "main.moc"
