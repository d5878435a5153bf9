// One frame's paint work of an effect (all its rectangle copies into a
// surface image, no pacing) against one full-frame memcpy of the same size.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "trans/slide.h"
#include "trans/stretch_copy.h"
#include "trans/transition.h"
#include "trans/unfold.h"
#include "trans/zoom_fade.h"

#include "ratio_report.h"

using namespace saver;

namespace {

// Paints like the show's display does, with no waits.
class SurfaceTarget : public PaintTarget {
 public:
  // The surface is a deep copy of the old picture. Plain QImage assignment shares pixels until the
  // first write, which would then copy a whole frame inside the timed part.
  SurfaceTarget(const QImage& fresh, const QImage& old, int32_t frames)
      : new_(fresh), old_(old), work_(fresh.size(), QImage::Format_RGB32), surface(old.copy()) {
    // The parameter hides the member of the same name here, so the counter of started frames stays
    // 0.
    FrameCount = frames;
    // Yields 0 to n - 1, and 0 when n is zero or negative. The generator's fixed seed gives each
    // new target the same sequence, so iterations do comparable work.
    Random = [this](int32_t n) { return n <= 0 ? 0 : int32_t(generator_() % uint32_t(n)); };
    PictureWidth = fresh.width();
    PictureHeight = fresh.height();
  }
  // Copies rectangle s of the chosen picture to rectangle t of the surface. Only the sizes decide
  // the path: equal sizes go through QPainter, different ones through StretchCopy.
  void PaintClipped(From from, const IntRect& s, const IntRect& t) override {
    if (s.empty() || t.empty()) return;
    const QImage& src = from == From::New ? new_ : from == From::Old ? old_ : work_;
    const QRect to(t.left, t.top, t.width(), t.height()), part(s.left, s.top, s.width(), s.height());
    // As the show's display: stretched pieces take the fast stretched copy.
    if (to.size() != part.size()) {
      StretchCopy(surface, to, src, part, surface.rect());
      return;
    }
    QPainter p(&surface);
    // Source mode overwrites the target pixels instead of blending with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(to, src, part);
  }
  // As the show's display: composed frames go straight onto the surface.
  void Compose(const IntRect&, const QRegion& changed, const ComposeFn& compose) override {
    // The region only tells whether anything changed; compose gets the whole surface, not the
    // region.
    if (!changed.isEmpty()) compose(surface);
  }
  bool StopRequested() const override { return false; }
  // The benchmarks read this count after the effect to report time per frame.
  void StartFrame() override { ++frames; }
  void WaitFrame() override {}
  const QImage& NewPicture() const override { return new_; }
  const QImage& OldPicture() const override { return old_; }
  QImage& WorkPicture() override { return work_; }
  int frames = 0;

 private:
  QImage new_, old_, work_;
  std::mt19937 generator_{7};

 public:
  QImage surface;
};

QImage Solid(QSize size, QRgb c) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// Each iteration runs one whole effect on a new target, since the previous run has painted over
// its surface. Building the target, with its full-frame copies, happens while the timer is paused.
void BM_EffectFrame(benchmark::State& state) {
  const int effect = int(state.range(0));
  const QSize size(int(state.range(1)), int(state.range(2)));
  const QImage fresh = Solid(size, qRgb(200, 30, 30)), old = Solid(size, qRgb(30, 30, 200));
  const int32_t n = FrameCountFor(size.width(), 5);
  double frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SurfaceTarget target(fresh, old, n);
    state.ResumeTiming();
    DispatchEffect(EffectFamilies(), target, effect);
    frames += target.frames;
  }
  // Time per frame: the whole effect's time shared over its frames.
  state.counters["frames"] = frames / double(state.iterations());
}

// The compose work alone: the fade's frames drawn into the work picture,
// nothing presented.
class ComposeOnlyTarget : public SurfaceTarget {
 public:
  using SurfaceTarget::SurfaceTarget;
  // Drops rectangle copies only; the inherited Compose still draws into the surface.
  void PaintClipped(From, const IntRect&, const IntRect&) override {}
};

void BM_CrossfadeCompose(benchmark::State& state) {
  const QSize size(int(state.range(0)), int(state.range(1)));
  const QImage fresh = Solid(size, qRgb(200, 30, 30)), old = Solid(size, qRgb(30, 30, 200));
  double frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ComposeOnlyTarget target(fresh, old, FrameCountFor(size.width(), 5));
    state.ResumeTiming();
    RunFade(target, 1);
    frames += target.frames;
  }
  // The sum over the iterations becomes the frames of one run: 3 iterations of 40 frames give 120
  // / 3 = 40.
  state.counters["frames"] = frames / double(state.iterations());
}

void BM_FrameMemcpy(benchmark::State& state) {
  // Four bytes per pixel, as in Format_RGB32: 1920 x 1080 gives 8,294,400 bytes.
  const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
  std::vector<char> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    // Keeps the compiler from dropping a copy whose result is never read.
    benchmark::DoNotOptimize(b.data());
  }
}

// One representative or more of each family.
constexpr int kEffects[] = {5, 9, 14, 23, 47, 65, 71, 72, 81, 87, 98, 99, 101, 103, 115, 116, 117};

// The order effect, width, height must match the range indexes in BM_EffectFrame and the names
// that main builds.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int e : kEffects)
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) b->Args({e, w, h});
}

// UseRealTime also appends "/real_time" to the run's name, which main's lookups include.
BENCHMARK(BM_EffectFrame)->Apply(Sizes)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossfadeCompose)->Args({1920, 1080})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMemcpy)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return saver::bench::RunWithRatios(argc, argv, [](const saver::bench::RatioReport& r) {
    // Runs that paint several frames count a "frames" counter: per frame.
    const auto perFrame = [&r](const std::string& name) {
      // A memcpy run sets no such counter and is meant to fall through to its plain time. An
      // effect run of 200 ms with 40 frames counts as 5 ms.
      const double frames = r.Has(name) ? r.Counter(name, "frames") : 0;
      return frames > 0 ? r.Time(name) / frames : r.Time(name);
    };
    std::printf("\none frame's paint work / one full-frame memcpy\n");
    std::printf("(goal <= 1.5 where the changed pixels allow)\n");
    std::printf("effect   1920x1080   3840x2160\n");
    for (int e : kEffects) {
      std::printf("%6d", e);
      for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        const std::string frame = "BM_EffectFrame/" + std::to_string(e) + "/" + std::to_string(w) +
                                  "/" + std::to_string(h) + "/real_time";
        const std::string copy =
            "BM_FrameMemcpy/" + std::to_string(w) + "/" + std::to_string(h) + "/real_time";
        // Runs left out by a benchmark filter have no entry, so their ratio is not printed.
        if (r.Has(frame) && r.Has(copy)) std::printf("   %9.2f", perFrame(frame) / perFrame(copy));
      }
      std::printf("\n");
    }
    const std::string fade = "BM_CrossfadeCompose/1920/1080/real_time";
    const std::string copy = "BM_FrameMemcpy/1920/1080/real_time";
    if (r.Has(fade) && r.Has(copy))
      r.Ratio("\ncrossfade frame compose / memcpy at 1920x1080", perFrame(fade), perFrame(copy),
              "<= 2.5");
  });
}
