// Composing one full-screen item (background copy, a 4000 x 3000 picture
// fitted with the linear filter through a mask, logo, caption) against a
// plain smooth QImage::scaled of the same picture to the same size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <map>
#include <random>

#include "platform/image_memory.h"
#include "slideshow/compose.h"
#include "slideshow/overlays.h"
#include "slideshow/placement.h"

#include "ratio_report.h"

using namespace saver;

namespace {

const QSize kScreen(1920, 1080);

struct Fixture {
  QImage background, picture, mask;
  Overlays overlays;
  QRect rect;
  TextBlockStyle caption;

  Fixture() {
    background = NewImage(kScreen, QImage::Format_RGB32);
    // The temporary painter is destroyed at the end of this statement, so painting on the
    // background has ended before anything reads it.
    QPainter(&background).fillRect(background.rect(), QColor(30, 60, 90));
    picture = QImage(4000, 3000, QImage::Format_RGB32);
    // The fixed seed gives the same grain, and so the same picture, in every run.
    std::mt19937 gen(5);
    for (int y = 0; y < picture.height(); ++y) {
      auto* p = reinterpret_cast<QRgb*>(picture.scanLine(y));
      // Only red can wrap: at x = 3999 the ramp is 249, and a grain of 7 makes 256, which the mask
      // turns into 0. Green and blue stop at 249.
      for (int x = 0; x < picture.width(); ++x)
        p[x] = qRgb((x / 16 + int(gen() % 8)) & 255, (y / 12) & 255, ((x + y) / 28) & 255);
    }
    // An oval mask with soft edges.
    mask = QImage(400, 300, QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
      // The enclosing block ends this painter before the mask is used.
      QPainter p(&mask);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(Qt::white);
      // The default pen would trace a black outline over the white oval's soft edge.
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(10, 10, 380, 280));
    }
    overlays.LogoBitmap = QImage(128, 128, QImage::Format_ARGB32_Premultiplied);
    overlays.LogoBitmap.fill(QColor(250, 200, 40, 200));
    overlays.LogoPosition = 4;
    overlays.LogoMarginX = overlays.LogoMarginY = 24;
    // The callback returns a constant 0, so nothing it decides can vary between runs.
    const auto r = PlacePicture(0, kScreen.width(), kScreen.height(), picture.width(),
                                picture.height(), [](int32_t) { return 0; });
    rect = QRect(r->left, r->top, r->width(), r->height());
    caption.color = 0x00FFFFFF;
    caption.size = 28;
    caption.position = 5;
    caption.marginY = 40;
    caption.shadow = caption.smooth = caption.transparent = true;
  }
};

// Built on first use, which is after main has created the application and before either timed
// loop. Both benchmarks thus share one picture and one target size, and neither time includes the
// setup.
Fixture& F() {
  static Fixture f;
  return f;
}

void BM_ComposeItem(benchmark::State& state) {
  Fixture& f = F();
  // The frame's memory is reused from item to item, as the show does.
  QImage frame = NewImage(kScreen, QImage::Format_RGB32);
  for (auto _ : state) {
    // Overwriting the whole frame clears the last iteration's logo and caption. The single copy
    // relies on both images having the same size, format and row stride.
    std::memcpy(frame.bits(), f.background.constBits(), size_t(frame.sizeInBytes()));
    DrawPictureInRect(f.picture, frame, f.rect, true, &f.mask);
    f.overlays.DrawLogo(frame);
    DrawTextBlock(frame, "A caption\r\nof two lines", f.caption);
    benchmark::DoNotOptimize(frame.constBits());
  }
}

void BM_SmoothScaled(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    // Ignoring the aspect ratio makes the result exactly the placed rectangle's size. Unlike the
    // composed frame, this image is allocated anew in each iteration.
    QImage scaled = f.picture.scaled(f.rect.size(), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    benchmark::DoNotOptimize(scaled.constBits());
  }
}

// Wall-clock time also covers work done on other threads, which the main thread's CPU time would
// miss.
BENCHMARK(BM_ComposeItem)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SmoothScaled)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the application object, whose constructor picks the platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");  // fonts, no display needed
  QGuiApplication app(argc, argv);
  return saver::bench::RunWithRatios(argc, argv, [](const saver::bench::RatioReport& r) {
    r.TimeRatio("compose ratio, one composed item / smooth QImage::scaled", "BM_ComposeItem",
                "BM_SmoothScaled", "<= 1.5");
  });
}
