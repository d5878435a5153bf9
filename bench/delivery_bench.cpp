// Frames delivered to the screen: each family's representative at speed 5
// on a full-screen display, side by side with a baseline run of the same
// pace that only presents an unchanged full frame. Run it under Xvfb at the
// screen size to measure (make bench runs 1920x1080 and 3840x2160).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "app/image32.h"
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

  Stage()
      : host(state, [this](const QImage& picture, QRect source, QRect target) {
          display.PaintSurface(target, picture, source, true);
        }) {
    host.OnFrameEnd = [this] { display.ShowPainted(); };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    display.setGeometry(screen);
    display.SetBitmapSize(screen.size(), Qt::black);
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
    TTransThread* worker =
        RunTransition(host, display.surface(), newPicture, effect == kBaseline ? 1 : effect,
                      kFramePeriodMs, FrameCountFor(display.width(), kSpeed));
    if (worker) worker->OnTerminate = [&done] { done = true; };
    while (worker && !done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    host.Dispatch = defaultDispatch;
    Settle(50);
    return FrameLog::Active()->Last();
  }
};

Stage* g_stage = nullptr;
std::map<int, FrameStats> g_results;

void BM_Delivery(benchmark::State& state, int effect) {
  for (auto _ : state) {
    const FrameStats s = g_stage->Run(effect);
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
  std::printf("effect  fps     fps/base (>=0.98)  late%%  late-base (<=2)  cpu/frame  cpu/base (<=3)  p50   p99\n");
  for (int e : kEffects) {
    auto it = g_results.find(e);
    if (it == g_results.end()) continue;
    const FrameStats& s = it->second;
    const double cpu = s.presented ? s.cpuMs / s.presented : 0;
    std::printf("%6d  %6.1f  %6.3f             %5.1f  %+6.1f           %7.2f    %6.2f          %5.2f %5.2f\n",
                e, s.framesPerSecond, b.framesPerSecond > 0 ? s.framesPerSecond / b.framesPerSecond : 0,
                LateShare(s), LateShare(s) - LateShare(b), cpu, bCpu > 0 ? cpu / bCpu : 0, s.p50Ms,
                s.p99Ms);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  FrameLog::Enable(nullptr);
  Stage stage;
  g_stage = &stage;
  const QSize size = stage.display.size();
  benchmark::RegisterBenchmark("Delivery/baseline", BM_Delivery, kBaseline)
      ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  for (int e : kEffects)
    benchmark::RegisterBenchmark(("Delivery/effect:" + std::to_string(e)).c_str(), BM_Delivery, e)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable(size);
  return 0;
}
