// The builder with a folder of 16-megapixel photos (500 by default,
// BUILDER_BENCH_PHOTOS for fewer), in one run: the time until the first
// screenful of thumbnails and until all of them against `djpeg -scale 1/8`
// of the same files one after another, the resident memory they take
// against an empty window, the longest the window's thread is busy in one
// go while they load and while a screensaver is made, and the time Make
// takes against `cat` of the same files into one file. The photos are
// generated once into the build folder and kept. Everything runs warm: the
// photos are read once before anything is timed, and both sides of each
// ratio read them from the page cache.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "builder_window.h"
#include "package/package_writer.h"
#include "project/item_check_cache.h"
#include "project/show_build.h"
#include "slideshow/thumbnails.h"

namespace {

using namespace saver;
namespace fs = std::filesystem;

constexpr QSize kPhoto(4608, 3456);  // 16 megapixels, 4:3

// A photo-like picture: smooth colour fields under a horizon with grain,
// so that its JPEG is about as large and as slow to decode as a camera's.
QByteArray PhotoJpeg(uint32_t seed) {
  QImage img(kPhoto, QImage::Format_RGB32);
  std::mt19937 random{seed};
  const int horizon = kPhoto.height() / 3 + int(random() % uint32_t(kPhoto.height() / 3));
  const int hue = int(random() % 360);
  const QColor sky = QColor::fromHsv(hue, 80, 230),
               ground = QColor::fromHsv((hue + 150) % 360, 140, 110);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      // Rolling hills: the horizon moves with x.
      const int edge = horizon + int(120 * std::sin(x / 400.0 + seed));
      const QColor& base = y < edge ? sky : ground;
      const int shade = y < edge ? y * 40 / edge : (x + y) % 512 / 8;
      const int n = int(random() % 15) - 7;
      line[x] = qRgb(std::clamp(base.red() - shade + n, 0, 255),
                     std::clamp(base.green() - shade + n, 0, 255),
                     std::clamp(base.blue() - shade / 2 + n, 0, 255));
    }
  }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG", 90);
  return bytes;
}

// The folder of `count` photos, made once (on two threads) and kept.
std::vector<std::string> Photos(const std::string& folder, int count) {
  fs::create_directories(folder);
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo%04d.jpg", i);
    files.push_back(folder + "/" + name);
  }
  std::atomic<int> next{0};
  auto make = [&] {
    for (int i = next++; i < count; i = next++) {
      if (fs::exists(files[size_t(i)])) continue;
      const QByteArray jpeg = PhotoJpeg(uint32_t(i + 1));
      const std::string part = files[size_t(i)] + ".part";
      std::ofstream(part, std::ios::binary).write(jpeg.constData(), jpeg.size());
      fs::rename(part, files[size_t(i)]);
      if (i % 50 == 0) std::fprintf(stderr, "made photo %d of %d\n", i + 1, count);
    }
  };
  std::thread other(make);
  make();
  other.join();
  return files;
}

double Seconds(const std::function<void()>& work) {
  QElapsedTimer t;
  t.start();
  work();
  return double(t.nsecsElapsed()) / 1e9;
}

// `program args...` run once per file, one after another.
double EachOneAfterAnother(const QString& program, QStringList args,
                           const std::vector<std::string>& files) {
  return Seconds([&] {
    for (const std::string& f : files) {
      QProcess p;
      p.setStandardOutputFile(QProcess::nullDevice());
      p.start(program, args + QStringList{QString::fromStdString(f)});
      p.waitForFinished(-1);
    }
  });
}

double ResidentMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The longest the window's thread was busy in one go: a 2 ms timer on it,
// its longest gap less its interval.
class BusyWatch {
 public:
  BusyWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    longest_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start(kIntervalMs);
  }
  double StopMs() {
    timer_.stop();
    return std::max(0.0, double(longest_) / 1e6 - kIntervalMs);
  }

 private:
  static constexpr int kIntervalMs = 2;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Runs the event loop until `done`, looked at every 5 ms; idle meanwhile,
// so the decoders have the processors to themselves.
void Runs(const std::function<bool()>& done) {
  if (done()) return;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The preview is still written after each edit, but no player is started
  // to show it.
  qputenv("SAVER_BUILDER_PREVIEW_PROGRAM", "true");
  QApplication app(argc, argv);
  const int count = std::max(1, qEnvironmentVariableIntValue("BUILDER_BENCH_PHOTOS") > 0
                                    ? qEnvironmentVariableIntValue("BUILDER_BENCH_PHOTOS")
                                    : 500);
  const std::string folder = std::string(SAVER_BENCH_DIR) + "/builder-photos-" +
                             std::to_string(count);
  const std::vector<std::string> files = Photos(folder, count);
  uint64_t bytes = 0;
  for (const std::string& f : files) bytes += fs::file_size(f);
  std::printf("%d photos of %dx%d, %.1f MB each on average\n", count, kPhoto.width(),
              kPhoto.height(), double(bytes) / count / 1e6);
  const std::string scratch = std::string(SAVER_BENCH_DIR) + "/builder-out";
  fs::create_directories(scratch);
  const std::string catOut = scratch + "/cat.out";
  // A screensaver is the player with the photos after it: cat of both.
  QStringList catArgs = {SAVER_PLAYER};
  for (const std::string& f : files) catArgs << QString::fromStdString(f);
  auto cat = [&] {
    QProcess p;
    p.setStandardOutputFile(QString::fromStdString(catOut));
    p.start("cat", catArgs);
    p.waitForFinished(-1);
  };
  // Warm: every photo read once before anything is timed.
  cat();

  BuilderWindow window(SAVER_PLAYER);
  window.show();
  Runs([] { return true; });
  QCoreApplication::processEvents();
  const double emptyMb = ResidentMb();
  auto* list = window.findChild<QListView*>("itemList");
  const QAbstractItemModel* model = list->model();
  // A row is done when its decoration is its thumbnail, not the square.
  auto decoded = [&](int row) {
    const QIcon icon = model->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
    const QList<QSize> sizes = icon.availableSizes();
    return !sizes.isEmpty() && sizes.front().width() != sizes.front().height();
  };
  BusyWatch busy;
  busy.Start();
  QElapsedTimer clock;
  clock.start();
  window.AddPaths(0, {QString::fromStdString(folder)});
  std::vector<int> visible;
  for (int i = 0; i < model->rowCount(); ++i)
    if (list->viewport()->rect().intersects(list->visualRect(model->index(i, 0))))
      visible.push_back(i);
  double firstScreen = 0;
  int allFrom = 0;
  Runs([&] {
    if (firstScreen == 0 && std::all_of(visible.begin(), visible.end(), decoded))
      firstScreen = double(clock.nsecsElapsed()) / 1e9;
    while (allFrom < model->rowCount() && decoded(allFrom)) ++allFrom;
    return firstScreen > 0 && allFrom == model->rowCount();
  });
  const double all = double(clock.nsecsElapsed()) / 1e9;
  const double loadBusyMs = busy.StopMs();
  // The preview's screensaver, written meanwhile, holds the photos only
  // while it is written.
  Runs([&] { return !window.WritingPreview(); });
  QCoreApplication::processEvents();
  const double listedMb = ResidentMb();

  std::vector<std::string> visibleFiles;
  for (int row : visible) visibleFiles.push_back(files[size_t(row)]);
  const double djpegScreen = EachOneAfterAnother("djpeg", {"-scale", "1/8"}, visibleFiles);
  // The same thumbnails decoded here, one after another: the decoder's own
  // share of the time above.
  const double ownScreen = Seconds([&] {
    for (const std::string& f : visibleFiles) DecodeThumbnail(f, 96);
  });
  const double djpegAll = EachOneAfterAnother("djpeg", {"-scale", "1/8"}, files);

  int current = 0;
  for (const std::string& f : files) current += window.checks().Current(f).has_value();
  const double checkSeconds = Seconds(
      [&] { ShowFileProblems(window.project().show(), &window.checks()); });
  std::printf("checked by their thumbnails' decodes: %d of %d; the check before Make %.3f s\n",
              current, count, checkSeconds);
  // Make, answered in its dialog like a user would; timed from the answer.
  const std::string made = scratch + "/made.scr";
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  auto* result = window.findChild<QLabel*>("buildResult");
  double buildBusyMs = 0;
  auto makeOnce = [&] {
    fs::remove(made);
    QElapsedTimer makeClock;
    QTimer::singleShot(0, [&] {
      QFileDialog* dialog = nullptr;
      Runs(
          [&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); });
      ::sync();
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      name->setCompleter(nullptr);
      name->setText(QString::fromStdString(made));
      busy.Start();
      makeClock.start();
      QMetaObject::invokeMethod(name, "returnPressed");
    });
    window.findChild<QAction*>("makeAction")->trigger();
    Runs([&] { return !window.Building() && !result->text().isEmpty(); });
    const double seconds = double(makeClock.nsecsElapsed()) / 1e9;
    buildBusyMs = std::max(buildBusyMs, busy.StopMs());
    return seconds;
  };
  // Twice: the first right after the preview's screensaver was written.
  const double firstMakeSeconds = makeOnce();
  const double makeSeconds = makeOnce();
  std::printf("make: %s\n", qPrintable(result->text()));
  fs::remove(made);
  fs::remove(made);
  // Without what the thumbnails' decodes found, the check before a build
  // would decode every photo again (at 1/8, in the DCT).
  ItemCheckCache fresh;
  const double uncheckedSeconds = Seconds(
      [&] { ShowFileProblems(window.project().show(), &fresh); });
  // The writing alone against cat, each after a sync, taken turn about
  // three times (the disk is shared): the medians.
  std::vector<double> builds, cats;
  for (int round = 0; round < 3; ++round) {
    ::sync();
    builds.push_back(
        Seconds([&] { BuildScreensaver(window.project().show(), SAVER_PLAYER, made, {}); }));
    fs::remove(made);
    ::sync();
    cats.push_back(Seconds(cat));
    fs::remove(catOut);
  }
  std::sort(builds.begin(), builds.end());
  std::sort(cats.begin(), cats.end());
  const double buildSeconds = builds[1], catSeconds = cats[1];

  std::printf("first screenful (%zu thumbnails): %.3f s, djpeg -scale 1/8 of them %.3f s\n",
              visible.size(), firstScreen, djpegScreen);
  std::printf("the same thumbnails decoded one after another on one thread: %.3f s\n", ownScreen);
  std::printf("all %d thumbnails: %.3f s, djpeg -scale 1/8 of them %.3f s\n", count, all, djpegAll);
  std::printf("first screenful / djpeg: %.2f (goal <= 0.7)\n", firstScreen / djpegScreen);
  std::printf("all thumbnails / djpeg: %.2f (goal <= 1.0)\n", all / djpegAll);
  std::printf("resident memory with %d listed less an empty window: %.0f MB (goal <= 150 MB)\n",
              count, listedMb - emptyMb);
  std::printf(
      "longest busy stretch of the window's thread while loading: %.1f ms (goal <= 50 ms)\n",
      loadBusyMs);
  std::printf("longest busy stretch of the window's thread while making: %.1f ms (goal <= 50 ms)\n",
              buildBusyMs);
  std::printf("the check before Make: %.2f s had the photos not been decoded for thumbnails\n",
              uncheckedSeconds);
  std::printf("Make in the window %.2f s, again %.2f s (from the dialog's answer to the result)\n",
              firstMakeSeconds, makeSeconds);
  std::printf(
      "BuildScreensaver %.2f s, cat of the player and the photos into one file %.2f s "
      "(medians of 3, both reading from the page cache, each writing after a sync)\n",
      buildSeconds, catSeconds);
  std::printf("make / cat: %.2f (goal <= 1.3)\n", buildSeconds / catSeconds);
  return 0;
}
