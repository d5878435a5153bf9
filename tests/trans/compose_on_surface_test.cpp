// Frames composed straight onto a display's surface, showing only what they
// say changed, must look exactly like frames composed in the work picture
// and painted whole. Every effect is run both ways and the screens are
// compared after every frame.
#include <gtest/gtest.h>

#include <QPainter>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/recording_target.h"
#include "trans/transition.h"

namespace saver {
namespace {

using test::NewPicture;
using test::OldPicture;
using test::RecordingTarget;

const QRgb kOutside = qRgb(0, 255, 0);

// A fingerprint of the picture's rectangle of an image, row by row.
size_t Fingerprint(const QImage& image, int w, int h) {
  size_t hash = 0;
  for (int y = 0; y < h; ++y) {
    const std::string_view row(reinterpret_cast<const char*>(image.constScanLine(y)),
                               size_t(w) * 4);
    hash = hash * 1000003u ^ std::hash<std::string_view>{}(row);
  }
  return hash;
}

// The reference: the work picture painted as each family asks.
class WholeFrames : public RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  void WaitFrame() override {
    RecordingTarget::WaitFrame();
    shown.push_back(Fingerprint(screen, PictureWidth, PictureHeight));
  }
  std::vector<size_t> shown;
};

// Like the show's display: a surface larger than the picture, which the
// composes draw on, and a screen that receives only the held parts of the
// surface at the end of each frame.
class SurfaceFrames : public RecordingTarget {
 public:
  SurfaceFrames(QImage fresh, QImage old, int32_t frames) : RecordingTarget(fresh, old, frames) {
    surface = QImage(PictureWidth + 7, PictureHeight + 5, QImage::Format_RGB32);
    surface.fill(kOutside);
    QPainter(&surface).drawImage(0, 0, old);
    shownSurface = surface.copy();
    // Like the show's display, it composes on the surface: a family that
    // still read the work picture would read this.
    WorkPicture().fill(kOutside);
  }
  bool ComposesOnWork() const override { return false; }
  void PaintClipped(From from, const IntRect& s, const IntRect& t) override {
    RecordingTarget::PaintClipped(from, s, t);
    if (s.empty() || t.empty()) return;
    QPainter p(&surface);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(ToQRect(t), from == From::New ? NewPicture() : OldPicture(), ToQRect(s));
    held += ToQRect(t);
    ASSERT_NE(from, From::Work) << "a composed frame went through the work picture";
  }
  void Compose(const IntRect&, const QRegion& changed, const ComposeFn& compose) override {
    if (changed.isEmpty()) return;
    compose(surface);
    held += changed;
  }
  void WaitFrame() override {
    RecordingTarget::WaitFrame();
    Present();
    shown.push_back(Fingerprint(shownSurface, PictureWidth, PictureHeight));
  }
  void Present() {
    QPainter p(&shownSurface);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setClipRegion(held);
    p.drawImage(0, 0, surface);
    held = QRegion();
  }

  QImage surface, shownSurface;
  QRegion held;
  std::vector<size_t> shown;
};

// The first differing pixel, or an empty string.
std::string FirstDifference(const QImage& want, const QImage& got, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (want.pixel(x, y) != got.pixel(x, y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return {};
}

bool OnlyOutside(const QImage& surface, int w, int h) {
  for (int y = 0; y < surface.height(); ++y)
    for (int x = 0; x < surface.width(); ++x)
      if ((x >= w || y >= h) && surface.pixel(x, y) != kOutside) return false;
  return true;
}

struct Size {
  int w, h, frames;
};

class ComposeOnSurface : public ::testing::TestWithParam<Size> {};

TEST_P(ComposeOnSurface, EveryFrameOfEveryEffectMatchesTheWholeRepaint) {
  const Size s = GetParam();
  const QImage fresh = NewPicture(s.w, s.h), old = OldPicture(s.w, s.h);
  for (int effect = 1; effect <= 120; ++effect) {
    SCOPED_TRACE("effect " + std::to_string(effect));
    WholeFrames whole(fresh, old, s.frames);
    SurfaceFrames direct(fresh, old, s.frames);
    DispatchEffect(EffectFamilies(), whole, effect);
    DispatchEffect(EffectFamilies(), direct, effect);
    direct.Present();
    // The last frame: where it differs, if it does.
    EXPECT_EQ(FirstDifference(whole.screen, direct.shownSurface, s.w, s.h), "");
    ASSERT_EQ(whole.shown.size(), direct.shown.size());
    for (size_t f = 0; f < whole.shown.size(); ++f)
      ASSERT_EQ(whole.shown[f], direct.shown[f]) << "frame " << f + 1 << " of " << whole.frames;
    EXPECT_TRUE(OnlyOutside(direct.surface, s.w, s.h)) << "drawn past the picture";
  }
}

// Odd sizes round the zooms' middles and the shapes' cells unevenly; the
// larger picture spans many tiles of the changed area.
INSTANTIATE_TEST_SUITE_P(Sizes, ComposeOnSurface,
                         ::testing::Values(Size{119, 95, 16}, Size{401, 233, 40}, Size{64, 48, 4}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" +
                                  std::to_string(info.param.h) + "_" +
                                  std::to_string(info.param.frames);
                         });

}  // namespace
}  // namespace saver
