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
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include <sys/prctl.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "swf_movie.h"

namespace {

void Emit(const QByteArray& line) {
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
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

class Page : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  std::function<void(const QString&)> onMessage;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                const QString&) override {
    if (message.startsWith("saver:") && onMessage) onMessage(message.mid(6));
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
  explicit Host(const QString& data) {
    // The player makes this window a child of its own and places it over its
    // display panel; the keyboard stays with the player.
    view_.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    view_.setContextMenuPolicy(Qt::NoContextMenu);
    page_ = new Page(&view_);
    page_->setBackgroundColor(Qt::black);
    page_->onMessage = [this](const QString& m) { OnPageMessage(m); };
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    view_.setPage(page_);
    view_.resize(1, 1);
    view_.winId();
    page_->pageUrl = QUrl::fromLocalFile(data + "/page.html");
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
  void OnPageMessage(const QString& m) {
    if (m.startsWith("missing")) Fatal("ruffle", 4);
    if (m == "loaded") {
      ready_ = true;
      Emit("ready " + QByteArray::number(qulonglong(view_.winId())));
      const std::vector<QByteArray> queued = std::move(pending_);
      pending_.clear();
      for (const QByteArray& l : queued) Command(l);
      return;
    }
    Emit(m.toUtf8());
  }

  void Load(int gen, const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable()) {
      Emit("error " + QByteArray::number(gen) + " unreadable");
      Emit("state " + QByteArray::number(gen) + " stopped");
      return;
    }
    const QString url = QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded);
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

  QWebEngineView view_;
  Page* page_ = nullptr;
  bool ready_ = false;
  std::vector<QByteArray> pending_;
};

}  // namespace

int main(int argc, char** argv) {
  // Ends with the player, whatever way the player ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() == 1) return 1;
  // The engine's sandbox cannot run as root, and the engine aborts there
  // unless told to go without it.
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (!HelperFound()) Fatal("helper", 3);
  const QString data = FindDataFolder();
  if (data.isEmpty()) Fatal("ruffle", 4);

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
