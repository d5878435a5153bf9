// From the slide tick to the transition's first frame, for a 16-megapixel
// JPEG shown full screen: the item made ready ahead by the worker against
// the item loaded at the tick, at 1920 x 1080 and 3840 x 2160, in one run.
// The whole window runs on the offscreen platform with fake system
// services; the tick is fired by hand.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "app/ss_window.h"
#include "package/package_writer.h"
#include "platform/fake_platform.h"
#include "support/window_access.h"

#include "ratio_report.h"

using namespace saver;

namespace {

constexpr QSize kPhoto(4896, 3264);  // 16 megapixels, 3:2 like a camera's
constexpr int kItems = 3;

// A photo-like picture: smooth colour fields with some grain, so that the
// JPEG is as large and as slow to decode as a camera's.
Bytes PhotoJpeg(int seed) {
  QImage img(kPhoto, QImage::Format_RGB32);
  std::mt19937 grain{uint32_t(seed)};
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const int n = int(grain() % 17) - 8;
      const int r = (x * 255 / img.width() + seed * 60) % 256;
      const int g = (y * 255 / img.height() + seed * 30) % 256;
      const int b = ((x + y) * 255 / (img.width() + img.height()) + seed * 90) % 256;
      line[x] = qRgb(std::clamp(r + n, 0, 255), std::clamp(g + n, 0, 255),
                     std::clamp(b + n, 0, 255));
    }
  }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG", 90);
  return Bytes(bytes.begin(), bytes.end());
}

std::string showFile;  // removed at the end

// The show's file, made once per run: a stand-in player and the package.
const std::string& ShowFile() {
  if (showFile.empty()) {
    PackageContent c;
    c.strings.title() = "Photos";
    c.strings.defaultEffects() = std::string(1, char(5));  // a slide
    c.header.effectSpeed = 5;
    c.header.secondsPerItem = 5;
    c.header.sizeMode = 0;
    for (int i = 0; i < kItems; ++i) {
      PackageContent::Item it;
      it.record.extension = ".JPG";
      it.data = {PhotoJpeg(i), false};  // JPEGs are stored, not packed
      c.items.push_back(it);
    }
    Bytes all(1000, 0x90);
    const Bytes package = BuildPackage(c);
    all.insert(all.end(), package.begin(), package.end());
    const std::string file =
        QDir::tempPath().toStdString() + "/prepare_bench_" + std::to_string(getpid()) + ".scr";
    WriteFileBytes(file, all);
    showFile = file;
  }
  return showFile;
}

// Serves the window's events until done; false after 30 s without it.
template <typename Done>
bool ServeUntil(Done done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

// range(0), range(1): the screen; range(2): 1 made ready ahead, 0 loaded at the tick.
void BM_TickToFirstFrame(benchmark::State& state) {
  const QSize screen(int(state.range(0)), int(state.range(1)));
  const bool ahead = state.range(2) != 0;
  FakePlatform fake;
  fake.desktop->monitors = {QRect(QPoint(0, 0), screen)};
  auto w = std::make_unique<TSSWindow>(fake.Bundle(), QString::fromStdString(ShowFile()),
                                       QStringList{"/s"});
  Peek(*w).prepareAhead.enabled = ahead;
  bool painted = false;
  const auto firstPicture = Peek(*w).Image32->OnFirstPicture;
  Peek(*w).Image32->OnFirstPicture = [&] {
    if (firstPicture) firstPicture();
    painted = true;
  };
  w->FormCreate();
  if (w->Terminated()) {
    state.SkipWithError("the show did not start");
    return;
  }
  w->show();
  // The window's first showing (its backing store, the first picture) is
  // not part of any tick.
  if (!ServeUntil([&] { return painted; })) {
    state.SkipWithError("the first picture was never painted");
    return;
  }
  TransitionState& transition = Peek(*w).transition;
  bool firstFrame = false;
  std::chrono::steady_clock::time_point shown;
  TransitionHost& host = *Peek(*w).transitionHost;
  const auto frameEnd = host.OnFrameEnd;
  host.OnFrameEnd = [&] {
    if (frameEnd) frameEnd();
    if (!firstFrame) shown = std::chrono::steady_clock::now();
    firstFrame = true;
  };
  PrepareAhead& prepared = Peek(*w).prepareAhead;
  int taken = 0;
  for (auto _ : state) {
    // Between ticks: the last transition is over (its end handler has run
    // and asked for the next item) and the worker is done.
    if (!ServeUntil([&] { return !transition.TransitionRunning && Peek(*w).Timer.Enabled(); })) {
      state.SkipWithError("the transition did not end");
      break;
    }
    prepared.WaitIdle();
    firstFrame = false;
    const int before = prepared.Taken();
    const auto tick = std::chrono::steady_clock::now();
    if (!Peek(*w).Timer.Fire() || !ServeUntil([&] { return firstFrame; })) {
      state.SkipWithError("no transition frame after the tick");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(shown - tick).count());
    taken += prepared.Taken() - before;
    transition.SkipRequested = true;  // the rest of the transition is not measured
  }
  ServeUntil([&] { return !transition.TransitionRunning; });
  if (state.error_occurred()) {
    w->close();
    return;
  }
  state.counters["taken"] = double(taken) / double(state.iterations());
  if (ahead && taken != int(state.iterations()))
    state.SkipWithError("a tick did not take the prepared item");
  w->close();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& s : {std::pair{1920, 1080}, std::pair{3840, 2160}})
    for (int ahead : {0, 1}) b->Args({s.first, s.second, ahead});
  b->ArgNames({"w", "h", "ahead"});
}
BENCHMARK(BM_TickToFirstFrame)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rc = saver::bench::RunWithRatios(argc, argv, [](const saver::bench::RatioReport& r) {
    for (const char* size : {"w:1920/h:1080", "w:3840/h:2160"}) {
      const std::string base = std::string("BM_TickToFirstFrame/") + size;
      const std::string ours = base + "/ahead:1/iterations:8/manual_time";
      const std::string old = base + "/ahead:0/iterations:8/manual_time";
      if (!r.Has(ours) || !r.Has(old)) continue;
      std::printf("tick to first frame at %s: made ready ahead %.1f ms, loaded at the tick %.1f ms\n",
                  size, r.Time(ours), r.Time(old));
      r.TimeRatio(("tick to first frame, ahead / at the tick, " + std::string(size)).c_str(), ours,
                  old, "first frame within 12 ms of the tick");
    }
  });
  if (!showFile.empty()) std::remove(showFile.c_str());
  return rc;
}
