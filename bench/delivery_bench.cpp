// Frames delivered to the screen: each family's representative at speed 5
// on a full-screen display, side by side with a baseline run of the same
// pace that only presents an unchanged full frame. Run it under Xvfb at the
// screen size to measure (make bench runs 1920x1080 and 3840x2160), or in a
// Wayland compositor (bench/wayland_bench.sh, two outputs). With
// --all-screens every monitor gets a display, as a show over several
// monitors has, and the transitions take turns over them, one at a time;
// then the CPU the process uses while every display stays still is measured.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <map>
#include <random>
#include <string>

#include "app/image32.h"
#include "platform/session.h"
#include "trans/frame_log.h"
#include "trans/transition.h"

using namespace saver;

namespace {

constexpr int32_t kFramePeriodMs = 9;
constexpr int kSpeed = 5;
constexpr int kBaseline = 0;
const int kEffects[] = {5, 23, 47, 65, 71, 81, 98, 101, 103, 115, 116, 117};

// A photo-like picture: gradients with grain, so no copy is trivially cheap.
QImage Photo(QSize size, int seed) {
  QImage img(size, QImage::Format_RGB32);
  std::mt19937 gen{uint32_t(seed)};
  for (int y = 0; y < img.height(); ++y) {
    auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      p[x] = qRgb((x / 8 + seed * 90 + int(gen() % 16)) & 255, (y / 6 + int(gen() % 16)) & 255,
                  ((x + y) / 14 + seed * 40) & 255);
  }
  return img;
}

struct Stage {
  TImage32 display;
  TransitionState state;
  TransitionHost host;
  QImage oldPicture, newPicture;

  explicit Stage(QScreen* screenOf)
      : host(state, [this](const QImage& picture, QRect source, QRect target) {
          display.PaintSurface(target, picture, source, true);
        }) {
    host.OnFrameEnd = [this] { display.ShowPainted(); };
    host.Compose = [this](const QRegion& changed, const PaintTarget::ComposeFn& compose) {
      display.ComposeSurface(changed, compose);
    };
    const QRect screen = screenOf->geometry();
    display.setWindowFlags(Qt::FramelessWindowHint | StayOnTopFlags());
    PlaceOnMonitor(&display, screen);  // full screen on that output under Wayland
    display.SetBitmapSize(screen.size(), Qt::black);
    display.SetPaintsOnWindow(true);  // as a show's display, which nothing covers
    display.show();
    oldPicture = Photo(screen.size(), 1);
    newPicture = Photo(screen.size(), 2);
    Settle(200);
  }

  static void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // One transition from the old to the new picture, to its end handler.
  FrameStats Run(int effect) {
    display.DrawToBitmap(oldPicture);
    display.Repaint();
    Settle(100);
    const auto defaultDispatch = host.Dispatch;
    if (effect == kBaseline) {
      host.Dispatch = [](PaintTarget& t, int32_t) {
        const IntRect all{0, 0, t.PictureWidth, t.PictureHeight};
        for (int32_t i = 0; i < t.FrameCount && !t.StopRequested(); ++i) {
          t.StartFrame();
          t.Paint(PaintTarget::From::Old, all, all);
          t.WaitFrame();
        }
      };
    }
    bool done = false;
    TTransThread* worker = RunTransition(host, display.surface(), newPicture,
                                         effect == kBaseline ? 1 : effect, kFramePeriodMs,
                                         FrameCountFor(display.width(), kSpeed));
    if (worker) worker->OnTerminate = [&done] { done = true; };
    while (worker && !done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    host.Dispatch = defaultDispatch;
    Settle(50);
    return FrameLog::Active()->Last();
  }
};

std::vector<std::unique_ptr<Stage>> g_stages;
std::map<int, FrameStats> g_results;

void BM_Delivery(benchmark::State& state, int effect) {
  // Over several monitors the effects take turns, the baseline on the first.
  const size_t turn = effect == kBaseline ? 0 : size_t(effect) % g_stages.size();
  for (auto _ : state) {
    const FrameStats s = g_stages[turn]->Run(effect);
    state.SetIterationTime(s.wallMs / 1000.0);
    g_results[effect] = s;
    state.counters["presented"] = s.presented;
    state.counters["fps"] = s.framesPerSecond;
    state.counters["late"] = s.late;
    state.counters["cpu_ms_per_frame"] = s.presented ? s.cpuMs / s.presented : 0;
  }
}

double LateShare(const FrameStats& s) {
  return s.presented > 1 ? 100.0 * s.late / double(s.presented - 1) : 0;
}

void PrintTable(QSize size) {
  auto base = g_results.find(kBaseline);
  if (base == g_results.end()) return;
  const FrameStats& b = base->second;
  const double bCpu = b.presented ? b.cpuMs / b.presented : 0;
  std::printf("\n%dx%d, %d ms pace, speed %d: effect against the unchanged-frame baseline\n",
              size.width(), size.height(), kFramePeriodMs, kSpeed);
  std::printf("baseline: %.1f fps, p50 %.2f ms, p99 %.2f ms, late %.1f%%, cpu %.2f ms/frame\n",
              b.framesPerSecond, b.p50Ms, b.p99Ms, LateShare(b), bCpu);
  std::printf(
      "effect  fps     fps/base (>=0.98)  late%%  late-base (<=2)  cpu/frame  cpu/base (<=3)  p50  "
      " p99\n");
  for (int e : kEffects) {
    auto it = g_results.find(e);
    if (it == g_results.end()) continue;
    const FrameStats& s = it->second;
    const double cpu = s.presented ? s.cpuMs / s.presented : 0;
    std::printf(
        "%6d  %6.1f  %6.3f             %5.1f  %+6.1f           %7.2f    %6.2f          %5.2f "
        "%5.2f\n",
        e, s.framesPerSecond, b.framesPerSecond > 0 ? s.framesPerSecond / b.framesPerSecond : 0,
        LateShare(s), LateShare(s) - LateShare(b), cpu, bCpu > 0 ? cpu / bCpu : 0, s.p50Ms,
        s.p99Ms);
  }
}

double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool allScreens = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--all-screens") == 0) {
      allScreens = true;
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  benchmark::Initialize(&argc, argv);
  FrameLog::Enable(nullptr);
  if (allScreens)
    for (QScreen* s : QGuiApplication::screens()) g_stages.push_back(std::make_unique<Stage>(s));
  else
    g_stages.push_back(std::make_unique<Stage>(QGuiApplication::primaryScreen()));
  const QSize size = g_stages.front()->display.size();
  benchmark::RegisterBenchmark("Delivery/baseline", BM_Delivery, kBaseline)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  for (int e : kEffects)
    benchmark::RegisterBenchmark(("Delivery/effect:" + std::to_string(e)).c_str(), BM_Delivery, e)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_stages.size() > 1)
    std::printf("\n%zu monitors, one transition at a time:", g_stages.size());
  PrintTable(size);
  // Nothing moves: the displays must cost nothing.
  Stage::Settle(300);
  const double before = ProcessCpuMs();
  QElapsedTimer t;
  t.start();
  QEventLoop idle;  // waits for events rather than polling for them
  QTimer::singleShot(3000, &idle, &QEventLoop::quit);
  idle.exec();
  std::printf("CPU while %zu display(s) stay still: %.2f ms per second (goal 0)\n", g_stages.size(),
              (ProcessCpuMs() - before) * 1000.0 / double(t.elapsed()));
  g_stages.clear();  // the windows go before the application
  return 0;
}
