#include "trans/zoom_fade.h"

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "trans/effect_list.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/recording_target.h"

namespace saver {
namespace {

using test::MakeTarget;
using test::NewPicture;
using test::OldPicture;
using test::RecordingTarget;

// Samples one screen pixel after every paint, to follow a fade frame by frame.
class SamplingTarget : public RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  void PaintClipped(From from, const IntRect& s, const IntRect& t) override {
    RecordingTarget::PaintClipped(from, s, t);
    samples.push_back(screen.pixel(0, 0));
  }
  std::vector<QRgb> samples;
};

void RunEffect(RecordingTarget& t, int effect) {
  if (effect <= 114)
    RunZoom(t, effect - 102);
  else if (effect <= 116)
    RunFade(t, effect - 114);
  else
    RunFadeUnfold(t, effect - 116);
}

int Count(const RecordingTarget& t, const IntRect& r, bool (*pred)(QRgb shown, QRgb fresh)) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (pred(t.screen.pixel(x, y), t.NewPicture().pixel(x, y))) ++count;
  return count;
}
bool Differs(QRgb shown, QRgb fresh) { return shown != fresh; }
bool IsOld(QRgb shown, QRgb) { return shown == qRgb(0, 0, 255); }

enum class Kind { Zoom, ZoomExact, ZoomOddMiddle, Fade, FadeUnfold, FadeUnfold1 };

struct Member {
  int effect;
  int paintsPerFrame;
  Kind kind;
};

// Zooms growing from an edge or corner end exactly on the picture; those
// starting from a middle (W2, W / 4) end on it only within rounding.
const Member kMembers[] = {
    {103, 1, Kind::ZoomOddMiddle}, {104, 1, Kind::ZoomExact},  {105, 1, Kind::ZoomExact},
    {106, 1, Kind::ZoomExact},     {107, 1, Kind::ZoomExact},  {108, 1, Kind::ZoomExact},
    {109, 1, Kind::ZoomExact},     {110, 1, Kind::ZoomExact},  {111, 1, Kind::ZoomExact},
    {112, 2, Kind::Zoom},          {113, 2, Kind::Zoom},       {114, 4, Kind::ZoomOddMiddle},
    {115, 1, Kind::Fade},          {116, 1, Kind::Fade},       {117, 2, Kind::FadeUnfold},
    {118, 2, Kind::FadeUnfold1},   {119, 2, Kind::FadeUnfold}, {120, 2, Kind::FadeUnfold1},
};

int ExpectedFrames(Kind kind, int n) {
  switch (kind) {
    case Kind::Fade: return 254 / std::max(1, 765 / n);
    case Kind::FadeUnfold1: return n + 1;
    default: return n;
  }
}

struct Size {
  int w, h, n;
};

class ZoomFadeAllEffects : public testing::TestWithParam<Size> {};

TEST_P(ZoomFadeAllEffects, FramesPaintsAndEndState) {
  const Size s = GetParam();
  const IntRect all{0, 0, s.w, s.h};
  for (const Member& m : kMembers) {
    SCOPED_TRACE("effect " + std::to_string(m.effect));
    RecordingTarget t = MakeTarget(s.w, s.h, s.n);
    RunEffect(t, m.effect);

    const int frames = ExpectedFrames(m.kind, s.n);
    EXPECT_EQ(t.frames, frames);
    EXPECT_EQ(t.waits, frames - 1);
    ASSERT_EQ(t.calls.size(), size_t(m.paintsPerFrame * frames));
    for (size_t i = 0; i < t.calls.size(); ++i) {
      const auto& c = t.calls[i];
      // Fade unfold paints its wipe from the new picture, its band from work.
      const bool fromNew = m.kind >= Kind::FadeUnfold && i % 2 == 0;
      EXPECT_EQ(c.from, fromNew ? PaintTarget::From::New : PaintTarget::From::Work);
      EXPECT_EQ(c.source, c.target);
      EXPECT_EQ(c.frame, int(i) / m.paintsPerFrame + 1);
      if (c.target.empty()) continue;
      EXPECT_TRUE(c.target.left >= 0 && c.target.top >= 0 && c.target.right <= s.w &&
                  c.target.bottom <= s.h)
          << c.target.left << "," << c.target.top << "," << c.target.right << ","
          << c.target.bottom;
    }

    switch (m.kind) {
      case Kind::ZoomExact:
      case Kind::FadeUnfold:
      case Kind::FadeUnfold1: EXPECT_EQ(Count(t, all, Differs), 0); break;
      case Kind::Zoom: EXPECT_EQ(Count(t, all, IsOld), 0); break;
      case Kind::ZoomOddMiddle:
        // Odd sizes leave the last column and row to the final paint.
        EXPECT_EQ(Count(t, {0, 0, s.w - 1, s.h - 1}, IsOld), 0);
        break;
      case Kind::Fade: {
        // The last frame is still a blend; the final paint completes it.
        const QRgb p = t.screen.pixel(s.w / 2, s.h / 2);
        EXPECT_GT(qRed(p), 0);
        EXPECT_LT(qRed(p), 255);
        break;
      }
    }

    // A stop request ends the effect after the frame under way.
    RecordingTarget stopped = MakeTarget(s.w, s.h, s.n);
    stopped.stopAfterFrame = 1;
    RunEffect(stopped, m.effect);
    EXPECT_EQ(stopped.frames, std::min(2, frames));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZoomFadeAllEffects,
                         testing::Values(Size{119, 95, 32}, Size{1001, 767, 200},
                                         Size{119, 95, 4}));

TEST(ZoomFade, UnknownMemberOrNoFramesPaintsNothing) {
  for (int n : {0, 32}) {
    RecordingTarget t = MakeTarget(40, 30, n);
    if (n == 0) {
      RunZoom(t, 1);
      RunFade(t, 1);
      RunFadeUnfold(t, 1);
    } else {
      RunZoom(t, 13);
      RunFade(t, 3);
      RunFadeUnfold(t, 5);
    }
    EXPECT_EQ(t.frames, 0);
    EXPECT_TRUE(t.calls.empty());
  }
}

TEST(Fade, CrossfadeBlendsByItsStepAndEndsBelowFullOpacity) {
  struct Case {
    int n, frames, firstV, lastV;
  };
  // N = 4: step 191, one frame. N = 800: the step would be 0, so it is 1.
  for (const Case c : {Case{4, 1, 191, 191}, Case{800, 254, 1, 254}, Case{32, 11, 23, 253}}) {
    SCOPED_TRACE(c.n);
    SamplingTarget t(NewPicture(40, 30), OldPicture(40, 30), c.n);
    RunFade(t, 1);
    EXPECT_EQ(t.frames, c.frames);
    ASSERT_EQ(t.samples.size(), size_t(c.frames));
    for (const auto& call : t.calls) EXPECT_EQ(call.target, (IntRect{0, 0, 40, 30}));
    // Red rises with the new picture's opacity, blue falls with the old's.
    EXPECT_NEAR(qRed(t.samples.front()), c.firstV, 1);
    EXPECT_NEAR(qBlue(t.samples.front()), 255 - c.firstV, 1);
    EXPECT_NEAR(qRed(t.samples.back()), c.lastV, 1);
    for (size_t i = 1; i < t.samples.size(); ++i)
      EXPECT_GT(qRed(t.samples[i]), qRed(t.samples[i - 1]));
  }
}

// Reduced motion's crossfade: whatever the selection, and at its calm frame
// count a gentle fade of over a second at the show's 9 ms frames.
TEST(Fade, TheCalmCrossfadeLastsOverASecondInSmallSteps) {
  EXPECT_EQ(CalmEffect(""), 0) << "no effect selected: the picture just appears";
  EXPECT_EQ(CalmEffect(std::string(1, char(81))), kCrossfadeEffect);
  EXPECT_EQ(kEffectNames[kCrossfadeEffect - 1], "Crossfade");
  SamplingTarget t(NewPicture(40, 30), OldPicture(40, 30), kCalmFrameCount);
  RunFade(t, 1);
  EXPECT_GE(t.waits * 9, 1000) << t.waits << " waits between frames";
  for (size_t i = 1; i < t.samples.size(); ++i)
    EXPECT_LE(qRed(t.samples[i]) - qRed(t.samples[i - 1]), 3) << "no frame jumps";
}

// Every pixel of a full-screen frame (shared between threads, with a width
// no vector step divides) is the rounded blend of the two pictures.
TEST(Fade, LargeOddFrameBlendsEveryPixelExactly) {
  const int w = 1027, h = 600, n = 4;  // one frame at opacity 191
  SamplingTarget t(NewPicture(w, h), OldPicture(w, h), n);
  RunFade(t, 1);
  ASSERT_EQ(t.frames, 1);
  const auto blend = [](int fresh, int old) { return (fresh * 191 + old * 64 + 127) / 255; };
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb fresh = t.NewPicture().pixel(x, y), shown = t.screen.pixel(x, y);
      wrong += qRed(shown) != blend(qRed(fresh), 0) || qGreen(shown) != blend(qGreen(fresh), 0) ||
               qBlue(shown) != blend(qBlue(fresh), 255) || qAlpha(shown) != 255;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(Fade, FadeToBlackDimsTheOldPictureThenBrightensTheNew) {
  SamplingTarget t(NewPicture(40, 30), OldPicture(40, 30), 40);
  RunFade(t, 2);
  ASSERT_EQ(t.samples.size(), 13u);                           // 254 / 19
  const int oldOpacity[] = {217, 179, 141, 103, 65, 27};      // V = 19 .. 114
  const int newOpacity[] = {12, 50, 88, 126, 164, 202, 240};  // V = 133 .. 247
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(qRed(t.samples[i]), 0);
    EXPECT_NEAR(qBlue(t.samples[i]), oldOpacity[i], 1);
  }
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i + 6);
    EXPECT_NEAR(qRed(t.samples[6 + i]), newOpacity[i], 1);
    EXPECT_EQ(qBlue(t.samples[6 + i]), 0);  // the new pixel at (0, 0) has no blue
  }
}

TEST(Zoom, ZoomInFromOddMiddleReachesThePictureWithinRounding) {
  const int w = 119, h = 95, n = 32;
  RecordingTarget t = MakeTarget(w, h, n);
  RunZoom(t, 103 - 102);
  ASSERT_EQ(t.calls.size(), size_t(n));
  // The first step grows about the middle (59, 47).
  const IntRect first = t.calls.front().target;
  EXPECT_EQ(first, (IntRect{RoundEven(59 - 119 / 64.0), RoundEven(47 - 95 / 64.0),
                            RoundEven(59 + 119 / 64.0), RoundEven(47 + 95 / 64.0)}));
  const IntRect last = t.calls.back().target;
  EXPECT_EQ(last.left, 0);
  EXPECT_EQ(last.top, 0);
  EXPECT_GE(last.right, w - 1);
  EXPECT_GE(last.bottom, h - 1);
  // The whole picture is squeezed into the rectangle: its corners show.
  EXPECT_EQ(t.screen.pixel(0, 0), t.NewPicture().pixel(0, 0));
}

TEST(Zoom, DoorsAndQuartersShowTheirOwnPartOfThePicture) {
  const int w = 120, h = 96, n = 16;  // even sizes end exactly
  for (int effect : {112, 113, 114}) {
    SCOPED_TRACE(effect);
    RecordingTarget t = MakeTarget(w, h, n);
    RunZoom(t, effect - 102);
    EXPECT_EQ(Count(t, {0, 0, w, h}, Differs), 0);
  }
  // Halfway each door covers a quarter; the middle still shows the old picture.
  RecordingTarget t = MakeTarget(w, h, n);
  t.stopAfterFrame = n / 2 - 1;
  RunZoom(t, 112 - 102);
  EXPECT_EQ(t.calls[size_t(n) - 2].target, (IntRect{0, 0, 30, h}));
  EXPECT_EQ(t.calls[size_t(n) - 1].target, (IntRect{90, 0, w, h}));
  EXPECT_EQ(Count(t, {30, 0, 90, h}, IsOld), 60 * h);
  EXPECT_EQ(Count(t, {0, 0, 30, h}, IsOld), 0);
  EXPECT_EQ(Count(t, {90, 0, w, h}, IsOld), 0);
}

TEST(FadeUnfold, FromLeftOnPreviewShowsWipeAndSoftBand) {
  const int w = 119, h = 95, n = 32;
  RecordingTarget t = MakeTarget(w, h, n);
  t.stopAfterFrame = 0;
  RunFadeUnfold(t, 117 - 116);
  ASSERT_EQ(t.frames, 1);
  ASSERT_EQ(t.calls.size(), 2u);
  // Wipe strips of Ceil(119 / 32) = 4 pixels, a band of Ceil(11.9) = 12.
  EXPECT_EQ(t.calls[0].target, (IntRect{0, 0, 4, h}));
  EXPECT_EQ(t.calls[1].target, (IntRect{4, 0, 16, h}));
  EXPECT_EQ(Count(t, {0, 0, 5, h}, Differs), 0);  // band column 0 is opaque
  EXPECT_EQ(Count(t, {15, 0, w, h}, IsOld), (w - 15) * h);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const int alpha = int(std::ceil((11 - i) * 255 / 11.0));
    const QRgb p = t.screen.pixel(4 + i, 10);
    EXPECT_NEAR(qRed(p), alpha, 1);
    EXPECT_NEAR(qBlue(p), (255 - alpha) + qBlue(t.NewPicture().pixel(4 + i, 10)) * alpha / 255, 2);
  }
}

TEST(FadeUnfold, BandsFallTowardTheOldPictureInEveryDirection) {
  const int w = 60, h = 50, n = 10;
  struct Case {
    int effect;
    IntRect band;  // first band; opacity full at the wipe side
    bool vertical, reversed;
  };
  for (const Case c :
       {Case{117, {6, 0, 12, h}, false, false}, Case{118, {48, 0, 54, h}, false, true},
        Case{119, {0, 5, w, 10}, true, false}, Case{120, {0, 40, w, 45}, true, true}}) {
    SCOPED_TRACE(c.effect);
    RecordingTarget t = MakeTarget(w, h, n);
    t.stopAfterFrame = 0;
    RunFadeUnfold(t, c.effect - 116);
    ASSERT_EQ(t.calls.size(), 2u);
    EXPECT_EQ(t.calls[1].target, c.band);
    const int len = c.vertical ? c.band.height() : c.band.width();
    int previous = 256;
    for (int k = 0; k < len; ++k) {
      const int along = c.reversed ? len - 1 - k : k;  // k counts away from the wipe
      const int x = c.vertical ? 3 : c.band.left + along;
      const int y = c.vertical ? c.band.top + along : 3;
      const int red = qRed(t.screen.pixel(x, y));
      EXPECT_LT(red, previous);
      previous = red;
      if (k == 0) {
        EXPECT_EQ(red, 255);
      }
      if (k == len - 1) {
        EXPECT_EQ(red, 0);
      }
    }
  }
}

TEST(FadeUnfold, NarrowPictureGivesAnOpaqueOnePixelBand) {
  RecordingTarget t = MakeTarget(8, 6, 4);  // band Ceil(0.8) = 1 pixel
  t.stopAfterFrame = 0;
  RunFadeUnfold(t, 117 - 116);
  ASSERT_EQ(t.calls.size(), 2u);
  EXPECT_EQ(t.calls[1].target, (IntRect{2, 0, 3, 6}));
  EXPECT_EQ(Count(t, {0, 0, 3, 6}, Differs), 0);
  EXPECT_EQ(Count(t, {3, 0, 8, 6}, IsOld), 5 * 6);
}

}  // namespace
}  // namespace saver

namespace saver {
namespace {

// The band drawn in one pass must give exactly the pixels of its strip
// drawn over the old picture by the raster engine: every opacity 0..255, a
// band cut at each edge of the picture, and a band tall enough to be shared
// between threads.
TEST(FadeUnfold, OnePassBandEqualsTheStripDrawnOverTheOldPicture) {
  struct Case {
    int kind, w, h, x, y, extentX, extentY;
    double deltaX = 0, deltaY = 0;  // a second step from a half-pixel place
  };
  for (const Case c :
       {Case{1, 600, 90, 100, 0, 300, 90}, Case{2, 600, 90, -40, 0, 300, 90},
        Case{3, 90, 600, 0, 420, 90, 300}, Case{4, 90, 600, 0, -30, 90, 300},
        Case{1, 1400, 1200, 500, 0, 600, 1200},
        // rounded one pixel wider, then taller, than the strip
        Case{1, 600, 90, 100, 0, 301, 90, 0.5, 0}, Case{4, 90, 600, 0, 420, 90, 151, 0, 0.5}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    const QImage picture = test::NoiseImage(c.w, c.h, 1), old = test::NoiseImage(c.w, c.h, 2);
    TFoldFade fade;
    fade.Init(c.x, c.y, c.extentX, c.extentY, 3, c.deltaX, c.deltaY, picture, c.kind);
    const auto random = [](int32_t) { return 0; };
    fade.Step(random, false);
    if (c.deltaX != 0 || c.deltaY != 0) {
      fade.Step(random, false);
      ASSERT_EQ(fade.FadeRect.width() * fade.FadeRect.height(),
                (c.extentX + (c.deltaX != 0)) * (c.extentY + (c.deltaY != 0)));
    }
    ASSERT_FALSE(fade.FadeRect.empty());
    const QRect r = ToQRect(fade.FadeRect);
    QImage want = test::NoiseImage(c.w, c.h, 3), got = want.copy();
    {
      fade.FillStrip(random);
      QPainter p(&want);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(r, old, r);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.setClipRect(r);
      p.drawImage(r.left(), r.top(), fade.Strip);
    }
    ASSERT_TRUE(fade.DrawOver(old, got));
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) wrong += want.pixel(x, y) != got.pixel(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace saver
