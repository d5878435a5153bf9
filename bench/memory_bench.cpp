// Resident memory of a show of 16-megapixel photos (two of them, a new one
// every second, with transitions) against a plain full-screen Qt window that
// shows one frame; the difference is given in full frames of the screen
// (width x height x 4 bytes). Needs a display: make bench runs it under
// Xvfb at 1920x1080 and at 3840x2160.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "show_fixture.h"
#include "watched_process.h"

extern char** environ;

namespace {

struct Fixture : saver::bench::ShowFolder {
  std::string show;

  Fixture() : ShowFolder("saver-memory") {
    show = dir + "/Photos.scr";
    // Photo-like 4608 x 3456 pictures: gradients with grain.
    std::mt19937 gen(5);
    for (int n = 0; n < 2; ++n) {
      QImage img(4608, 3456, QImage::Format_RGB32);
      for (int y = 0; y < img.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          p[x] = qRgb((x / 18 + n * 90 + int(gen() % 12)) & 255, (y / 14 + int(gen() % 12)) & 255,
                      ((x + y) / 32) & 255);
      }
      if (!img.save(QString::fromStdString(dir + "/p" + std::to_string(n) + ".jpg"), "JPEG", 90))
        return;
    }
    std::ofstream(dir + "/show.json")
        << R"({"header": {"sizeMode": 1, "secondsPerItem": 1}, "items": ["p0.jpg", "p1.jpg"]})";
    ok = Pack("show.json", show);
  }
};

Fixture& F() { return saver::bench::Shared<Fixture>(); }

long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

// Runs argv until its first picture, lets it go on for `seconds`, and
// returns its peak resident memory in kB (-1 when it never showed a picture).
long PeakKb(const std::vector<std::string>& args, double seconds) {
  saver::bench::WatchedProcess p(args, "First picture on screen");
  if (!p.seen) return -1;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return StatusKb(p.pid, "VmHWM:");
}

void BM_ShowOf16MpPhotos(benchmark::State& state) {
  if (!saver::bench::Ready<Fixture>(state, "could not make the test screensaver")) return;
  setenv("QT_LOGGING_RULES", "saver.trace.debug=true", 1);
  setenv("XDG_CONFIG_HOME", (F().dir + "/config").c_str(), 1);
  const QSize screen = QGuiApplication::primaryScreen()->size();
  const double frameKb = double(screen.width()) * screen.height() * 4 / 1024;
  long show = 0, plain = 0;
  for (auto _ : state) {
    show = PeakKb({F().show, "/s"}, 6);
    plain = PeakKb({QT_EMPTY_APP}, 2);
    if (show < 0 || plain < 0) {
      state.SkipWithError("a process never showed its picture");
      return;
    }
  }
  state.counters["screen_w"] = screen.width();
  state.counters["show_MB"] = double(show) / 1024;
  state.counters["plain_window_MB"] = double(plain) / 1024;
  state.counters["frames_above"] = double(show - plain) / frameKb;
}

BENCHMARK(BM_ShowOf16MpPhotos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // the screen's size, image plugins for the JPEG writer
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
