// From SIGTERM to the end of the process: the player in the middle of a
// transition at the screen's size with music playing, against an empty Qt
// application showing one full-screen window (killed by the signal's default
// action, and ending through its event loop as the player does). Needs a
// display (make bench runs it under Xvfb, 1920x1080).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ratio_report.h"
#include "show_fixture.h"
#include "watched_process.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture : saver::bench::ShowFolder {
  std::string show;

  Fixture() : ShowFolder("saver-signal") {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (int i = 0; i < 2; ++i) {
      QImage img(screen, QImage::Format_RGB32);
      for (int y = 0; y < img.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          p[x] = qRgb((x + 90 * i) & 255, (y * 3) & 255, i * 200);
      }
      if (!img.save(QString::fromStdString(dir + "/p" + std::to_string(i) + ".jpg"), "JPEG", 85))
        return;
    }
    const std::string tone =
        "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=60 " + dir +
        "/music.wav";
    if (std::system(tone.c_str()) != 0) return;
    // One second per item and the slowest speed: a transition is always painting.
    std::ofstream(dir + "/show.json")
        << R"({"header": {"sizeMode": 1, "secondsPerItem": 1, "effectSpeed": 1},
               "strings": {"defaultEffects": [5, 23, 71, 103, 115]},
               "items": ["p0.jpg", "p1.jpg"], "melodies": ["music.wav"]})";
    show = dir + "/Show.scr";
    ok = Pack("show.json", show);
  }
};

Fixture& F() { return saver::bench::Shared<Fixture>(); }

// Starts argv, waits for `marker` on its stderr and then `settle`, sends
// SIGTERM and returns the seconds until the process has ended (-1: failed).
double TimeTermination(const std::vector<std::string>& args, const char* marker,
                       std::chrono::milliseconds settle) {
  saver::bench::WatchedProcess p(args, marker);
  if (!p.pid) return -1;
  std::this_thread::sleep_for(settle);
  const auto start = Clock::now();
  p.Terminate();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!p.seen) {
    std::fprintf(stderr, "%s never showed its picture; it said:\n%s\n", args[0].c_str(),
                 p.text.c_str());
    return -1;
  }
  return seconds;
}

void Run(benchmark::State& state, const std::vector<std::string>& args,
         std::chrono::milliseconds settle) {
  if (!saver::bench::Ready<Fixture>(state, "could not make the test screensaver")) return;
  std::vector<double> times;
  for (auto _ : state) {
    const double s = TimeTermination(args, "First picture on screen", settle);
    if (s < 0) {
      state.SkipWithError("the process did not start or never showed its picture");
      return;
    }
    times.push_back(s);
    state.SetIterationTime(s);
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = 1000 * times[times.size() / 2];
  state.counters["max_ms"] = 1000 * times.back();
}

void BM_SaverDuringTransition(benchmark::State& state) {
  setenv("QT_LOGGING_RULES", "saver.trace.debug=true", 1);
  setenv("XDG_CONFIG_HOME", (F().dir + "/config").c_str(), 1);
  // The first tick comes after a second; the transition then lasts seconds.
  Run(state, {F().show, "/s"}, std::chrono::milliseconds(1600));
}

void BM_EmptyQtAppKilled(benchmark::State& state) {
  Run(state, {QT_EMPTY_APP}, std::chrono::milliseconds(300));
}

void BM_EmptyQtAppQuits(benchmark::State& state) {
  Run(state, {QT_EMPTY_APP, "--quit-on-signal"}, std::chrono::milliseconds(300));
}

BENCHMARK(BM_SaverDuringTransition)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EmptyQtAppKilled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EmptyQtAppQuits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // the screen's size and the JPEG writer
  return saver::bench::RunWithRatios(argc, argv, [](const saver::bench::RatioReport& r) {
    const char* saver = "BM_SaverDuringTransition";
    if (!r.Has(saver)) return;
    const double ours = r.Counter(saver, "median_ms");
    for (const char* base : {"BM_EmptyQtAppKilled", "BM_EmptyQtAppQuits"})
      if (r.Has(base))
        std::printf("SIGTERM to exit, median: player %.1f ms / %s %.1f ms = %.2f (goal <= 3)\n",
                    ours, base, r.Counter(base, "median_ms"), ours / r.Counter(base, "median_ms"));
    std::printf("player's slowest of the runs: %.1f ms (goal < 1000)\n",
                r.Counter(saver, "max_ms"));
  });
}
