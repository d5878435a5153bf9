// Loading a metafile item drawn at 1920 x 1080 (file read, conversion,
// drawing) against decoding a PNG of the same picture at the same size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

#include "slideshow/picture_decode.h"
#include "support/metafile_writer.h"

#include "ratio_report.h"

using namespace saver;

namespace {

// Every benchmark takes its path from one shared set of temporary files, written on first use, and
// times DecodePicture on it. The same drawing goes into the WMF and the EMF, and the PNG is saved
// from the decoded WMF, so the runs compare like pictures. The report then divides each metafile's
// time by the PNG's.
const QSize kScreen(1920, 1080);

// Clip art as offices drew it: a backdrop, a few hundred coloured shapes.
template <class Writer>
void Draw(Writer& w) {
  w.FillRect(QRect(0, 0, 800, 450), QColor(240, 235, 220));
  // The remainders scatter the shapes the same way on every run. For i = 1 this gives a 21 x 16
  // rectangle at (37, 53) in colour (41, 89, 17).
  for (int i = 0; i < 300; ++i) {
    const int x = (i * 37) % 760, y = (i * 53) % 410;
    const QColor c((i * 41) % 256, (i * 89) % 256, (i * 17) % 256);
    if (i % 2)
      w.FillRect(QRect(x, y, 20 + i % 30, 15 + i % 25), c);
    else
      w.Polygon({{x, y + 30}, {x + 20, y}, {x + 40, y + 30}, {x + 20, y + 40}}, c);
  }
}

struct Files {
  std::string wmf, emf, png;
  Files() {
    // The process id keeps runs at the same time from sharing files.
    const std::string base = "/tmp/saver-metafile-bench-" + std::to_string(getpid());
    wmf = base + ".wmf", emf = base + ".emf", png = base + ".png";
    test::WmfWriter w(QSize(800, 450));
    Draw(w);
    Write(wmf, w.Bytes(true));
    test::EmfWriter e(QSize(800, 450));
    Draw(e);
    Write(emf, e.Bytes());
    // The callback ignores the size it is given and answers 1920 x 1080, so the 800 x 450 drawing
    // is scaled by 2.4 both ways.
    const QImage picture = DecodePicture(
        wmf, [](QSize) { return kScreen; }, nullptr);
    if (picture.size() != kScreen || !picture.save(QString::fromStdString(png), "PNG"))
      std::fprintf(stderr, "the baseline PNG could not be made\n");
  }
  ~Files() {
    std::remove(wmf.c_str());
    std::remove(emf.c_str());
    std::remove(png.c_str());
  }
  static void Write(const std::string& path, const test::MetafileBytes& b) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(b.data(), 1, b.size(), f);
      std::fclose(f);
    }
  }
};

// Built at the first call, before that benchmark's timed loop starts, and destroyed at exit, which
// removes the files.
Files& F() {
  static Files f;
  return f;
}

void Load(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    QImage picture = DecodePicture(
        file, [](QSize) { return kScreen; }, nullptr);
    if (picture.size() != kScreen) state.SkipWithError("not drawn at the screen's size");
    benchmark::DoNotOptimize(picture.constBits());
  }
}

void BM_WmfItemLoad(benchmark::State& state) { Load(state, F().wmf); }
void BM_EmfItemLoad(benchmark::State& state) { Load(state, F().emf); }
void BM_PngDecode(benchmark::State& state) { Load(state, F().png); }

BENCHMARK(BM_PngDecode)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WmfItemLoad)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_EmfItemLoad)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when the application object is built, so this must come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return saver::bench::RunWithRatios(argc, argv, [](const saver::bench::RatioReport& r) {
    // The bare function names match because the report also stores runs without their option
    // suffixes.
    r.TimeRatio("metafile ratio, WMF item / PNG decode at 1920 x 1080", "BM_WmfItemLoad",
                "BM_PngDecode", "<= 2");
    r.TimeRatio("metafile ratio, EMF item / PNG decode at 1920 x 1080", "BM_EmfItemLoad",
                "BM_PngDecode", "<= 2");
  });
}
