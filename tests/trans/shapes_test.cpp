#include "trans/shapes.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>
#include <string>

#include "support/recording_target.h"

namespace saver {
namespace {

using test::RecordingTarget;
using From = PaintTarget::From;
using test::MakeTarget;
using test::NewPicture;
using test::OldPicture;

bool IsNew(const RecordingTarget& t, int x, int y) {
  return t.screen.pixel(x, y) == t.NewPicture().pixel(x, y);
}
bool IsOld(const RecordingTarget& t, int x, int y) {
  return t.screen.pixel(x, y) == t.OldPicture().pixel(x, y);
}

int CountNew(const RecordingTarget& t, const IntRect& r) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (IsNew(t, x, y)) ++count;
  return count;
}
bool AllNew(const RecordingTarget& t, const IntRect& r) {
  return CountNew(t, r) == r.width() * r.height();
}

bool Inside(const IntRect& r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h;
}

using Routine = void (*)(PaintTarget&, int);

struct Size {
  int w, h, n;
};

// What the end of an effect must show, given the picture size.
enum class End {
  DropRight,
  DropLeft,
  DropDown,
  DropUp,
  BoxOut,
  BoxIn,
  Centre,
  Corners,
  All,
  Some,
  SpiralOut,
  SpiralIn
};

struct Effect {
  int number;
  Routine run;
  int member;
  std::function<int(const Size&)> frames;  // StartFrame calls
  End end;
  bool atMost = false;  // frames is only an upper bound
};

int DropFrames(const Size& s) { return s.n; }
int BoxOutFrames(const Size& s) {
  const int d = std::max(1, s.w / s.n);
  return (s.w / 2 + d - 1) / d;
}
int BoxInFrames(const Size& s) {
  const int d = std::max(1, s.w / s.n);
  return (s.w / 2 + d - 1) / d;
}
// Frames i = 0 up to the first i above the limit.
int EllipseInOutFrames(const Size& s) { return int(std::floor(s.n / 1.5)) + 2; }
int EllipseSideFrames(const Size& s) { return int(std::floor(1.5 * s.n)) + 2; }
int SpiralLimit(const Size& s) { return 4 * s.n + 1; }
int CellFrames(int d) {
  const int perFrame = std::max(1, d / 4 * 4);
  return ((d + 1) * (d + 1) + perFrame - 1) / perFrame;
}
int HorizontalBandFrames(const Size& s) { return std::min(s.n, s.h); }
int VerticalBandFrames(const Size& s) { return std::min(s.n, s.w); }
int RectangleFrames(const Size& s) { return CellFrames(std::min(s.n, s.h / 4)); }
int EllipseCellFrames(const Size& s) { return CellFrames(std::min(s.n, s.h / 8)); }
int LargeEllipseFrames(const Size&) { return 121; }
int SweepFrames(const Size& s) { return s.n + 1; }
int TrianglesFrames(const Size& s) { return (s.n + 1) / 2 + 2; }

const Effect kEffects[] = {
    {65, RunLineDrop, 1, DropFrames, End::DropRight},
    {66, RunLineDrop, 2, DropFrames, End::DropLeft},
    {67, RunLineDrop, 3, DropFrames, End::DropDown},
    {68, RunLineDrop, 4, DropFrames, End::DropUp},
    {69, RunBoxOut, 0, BoxOutFrames, End::BoxOut},
    {70, RunBoxIn, 0, BoxInFrames, End::BoxIn},
    {71, RunEllipse, 1, EllipseInOutFrames, End::Centre},
    {72, RunEllipse, 2, EllipseInOutFrames, End::Corners},
    {73, RunEllipse, 3, EllipseSideFrames, End::All},
    {74, RunEllipse, 4, EllipseSideFrames, End::All},
    {75, RunEllipse, 5, EllipseSideFrames, End::All},
    {76, RunEllipse, 6, EllipseSideFrames, End::All},
    {77, RunPolygonSweep, 1, SweepFrames, End::All},
    {78, RunPolygonSweep, 2, SweepFrames, End::All},
    {79, RunPolygonSweep, 3, SweepFrames, End::All},
    {80, RunPolygonSweep, 4, SweepFrames, End::All},
    {81, RunPolygonSweep, 5, SweepFrames, End::All},
    {82, RunPolygonSweep, 6, SweepFrames, End::All},
    {83, RunPolygonSweep, 7, SweepFrames, End::All},
    {84, RunPolygonSweep, 8, SweepFrames, End::All},
    {85, RunPolygonSweep, 9, SweepFrames, End::Some},
    {86, RunPolygonSweep, 10, SweepFrames, End::All},
    {87, RunPolygonSweep, 11, TrianglesFrames, End::All},
    {88, RunPolygonSweep, 12, SweepFrames, End::All},
    {89, RunPolygonSweep, 13, SweepFrames, End::All},
    {90, RunPolygonSweep, 14, SweepFrames, End::All},
    {91, RunPolygonSweep, 15, SweepFrames, End::All},
    {92, RunPolygonSweep, 16, SweepFrames, End::All},
    {93, RunPolygonSweep, 17, SweepFrames, End::All},
    {94, RunPolygonSweep, 18, SweepFrames, End::All},
    {95, RunPolygonSweep, 19, SweepFrames, End::All},
    {96, RunRandomShapes, 1, HorizontalBandFrames, End::All},
    {97, RunRandomShapes, 2, VerticalBandFrames, End::All},
    {98, RunRandomShapes, 3, RectangleFrames, End::All},
    {99, RunRandomShapes, 4, EllipseCellFrames, End::All},
    {100, RunRandomShapes, 5, LargeEllipseFrames, End::All},
    {101, RunSweepInOut, 1, SpiralLimit, End::SpiralOut, true},
    {102, RunSweepInOut, 2, SpiralLimit, End::SpiralIn, true},
};

// Every row of r shows one colour: a stretched column of the new picture.
bool RowsSmeared(const RecordingTarget& t, const IntRect& r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (t.screen.pixel(x, y) != t.screen.pixel(r.left, y) || IsOld(t, x, y)) return false;
  return true;
}
bool ColumnsSmeared(const RecordingTarget& t, const IntRect& r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (t.screen.pixel(x, y) != t.screen.pixel(x, r.top) || IsOld(t, x, y)) return false;
  return true;
}

void CheckEnd(const RecordingTarget& t, End end, const Size& s) {
  const int w = s.w, h = s.h, n = s.n;
  // The wipe's front after its last painted step; one pixel of slack for
  // the rounding of the accumulated position.
  const int frontX = (n - 1) * w / n, frontY = (n - 1) * h / n;
  const int backX = (w + n - 1) / n, backY = (h + n - 1) / n;
  switch (end) {
    case End::DropRight:
      EXPECT_TRUE(AllNew(t, {0, 0, frontX, h}));
      EXPECT_TRUE(RowsSmeared(t, {frontX + 1, 0, w, h}));
      break;
    case End::DropLeft:
      EXPECT_TRUE(AllNew(t, {backX, 0, w, h}));
      EXPECT_TRUE(RowsSmeared(t, {0, 0, w - frontX - 1, h}));
      break;
    case End::DropDown:
      EXPECT_TRUE(AllNew(t, {0, 0, w, frontY}));
      EXPECT_TRUE(ColumnsSmeared(t, {0, frontY + 1, w, h}));
      break;
    case End::DropUp:
      EXPECT_TRUE(AllNew(t, {0, backY, w, h}));
      EXPECT_TRUE(ColumnsSmeared(t, {0, 0, w, h - frontY - 1}));
      break;
    case End::BoxOut: {
      const IntRect last = t.calls.back().target;
      EXPECT_TRUE(AllNew(t, last));
      // The last box reaches the sides (odd widths may miss one column).
      EXPECT_LE(last.left, 0);
      EXPECT_GE(last.right, w - 1);
      EXPECT_EQ(CountNew(t, {0, 0, w, h}), last.width() * last.height());
      break;
    }
    case End::BoxIn: {
      // Only a small box of old picture is left in the middle.
      const int d = std::max(1, w / n);
      const int g = int(std::ceil(d * double(h) / w)) + 1;
      const IntRect middle{w / 2 - d, h / 2 - g, w / 2 + d, h / 2 + g};
      EXPECT_LT(CountNew(t, {0, 0, w, h}), w * h);
      EXPECT_EQ(CountNew(t, {0, 0, w, h}) - CountNew(t, middle),
                w * h - middle.width() * middle.height());
      break;
    }
    case End::Centre: EXPECT_TRUE(AllNew(t, {w / 4, h / 4, w - w / 4, h - h / 4})); break;
    case End::Corners:
      EXPECT_TRUE(IsNew(t, 0, 0) && IsNew(t, w - 1, 0) && IsNew(t, 0, h - 1) &&
                  IsNew(t, w - 1, h - 1));
      break;
    case End::All: EXPECT_TRUE(AllNew(t, {0, 0, w, h})); break;
    case End::Some: {
      // Every pixel shows one of the pictures, and something was revealed.
      int neither = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (!IsNew(t, x, y) && !IsOld(t, x, y)) ++neither;
      EXPECT_EQ(neither, 0);
      EXPECT_GT(CountNew(t, {0, 0, w, h}), 0);
      break;
    }
    case End::SpiralOut:
      // The spiral ends at the left edge, the block clipped to the picture.
      EXPECT_EQ(t.calls.back().target.left, 0);
      EXPECT_LE(t.calls.back().target.width(), (w + 7) / 8);
      break;
    case End::SpiralIn: {
      EXPECT_EQ(t.calls.front().target, (IntRect{0, 0, (w + 7) / 8, (h + 7) / 8}));
      // The last block lies inside, away from every edge.
      const IntRect last = t.calls.back().target;
      EXPECT_TRUE(last.left > 0 && last.top > 0 && last.right < w && last.bottom < h);
      EXPECT_TRUE(AllNew(t, last));
      break;
    }
  }
}

class ShapeAllEffects : public testing::TestWithParam<Size> {};

TEST_P(ShapeAllEffects, FramesPaintsAndRevealedPicture) {
  const Size s = GetParam();
  for (const Effect& e : kEffects) {
    SCOPED_TRACE("effect " + std::to_string(e.number));
    RecordingTarget t = MakeTarget(s.w, s.h, s.n);
    e.run(t, e.member);
    const int frames = e.atMost ? t.frames : e.frames(s);
    if (e.atMost) {
      EXPECT_GE(t.frames, 2);
      EXPECT_LE(t.frames, e.frames(s));
    }
    EXPECT_EQ(t.frames, frames);
    EXPECT_EQ(t.waits, frames - 1);
    for (const auto& c : t.calls) {
      EXPECT_TRUE(Inside(c.target, s.w, s.h) && Inside(c.source, s.w, s.h))
          << c.target.left << "," << c.target.top << "," << c.target.right << ","
          << c.target.bottom;
      if (e.run == RunEllipse || e.run == RunBoxIn || e.run == RunRandomShapes ||
          e.run == RunPolygonSweep) {
        EXPECT_EQ(c.from, From::Work);
        EXPECT_EQ(c.target, (IntRect{0, 0, s.w, s.h}));
      } else {
        EXPECT_EQ(c.from, From::New);
      }
    }
    // Every frame paints once (twice for the wipes), except the wipe's last
    // frame, which is left to the final paint.
    if (e.run == RunLineDrop) {
      ASSERT_EQ(t.calls.size(), size_t(2 * (frames - 1)));
    } else {
      ASSERT_EQ(t.calls.size(), size_t(frames));
    }
    for (size_t k = 0; k < t.calls.size(); ++k) {
      const int perFrame = e.run == RunLineDrop ? 2 : 1;
      EXPECT_EQ(t.calls[k].frame, int(k) / perFrame + 1);
    }
    CheckEnd(t, e.end, s);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShapeAllEffects,
                         testing::Values(Size{119, 95, 32}, Size{1001, 767, 200}, Size{119, 95, 4},
                                         Size{1001, 767, 4}));

TEST(LineDrop, FromRightWithTenFramesPaintsNineAndSmearsTheNextColumn) {
  const int w = 100, h = 50, n = 10;
  RecordingTarget t = MakeTarget(w, h, n);
  RunLineDrop(t, 65 - 64);
  EXPECT_EQ(t.frames, 10);
  ASSERT_EQ(t.calls.size(), 18u);
  // Strip k covers 10(k - 1)..10k; the column at 10k is stretched to the
  // right edge.
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t.calls[size_t(2 * (k - 1))].target, (IntRect{10 * (k - 1), 0, 10 * k, h}));
    EXPECT_EQ(t.calls[size_t(2 * k - 1)].source, (IntRect{10 * k, 0, 10 * k + 1, h}));
    EXPECT_EQ(t.calls[size_t(2 * k - 1)].target, (IntRect{10 * k, 0, w, h}));
  }
  for (int y = 0; y < h; ++y)
    for (int x = 90; x < w; ++x) EXPECT_EQ(t.screen.pixel(x, y), t.NewPicture().pixel(90, y));
}

TEST(LineDrop, StopRequestEndsBeforePaintingTheStep) {
  RecordingTarget t = MakeTarget(119, 95, 32);
  t.stopAfterFrame = 3;
  RunLineDrop(t, 67 - 64);
  EXPECT_EQ(t.frames, 4);
  EXPECT_EQ(t.calls.size(), 6u);
}

TEST(Box, OutWithMoreFramesThanPixelsGrowsByOnePixel) {
  const int w = 60, h = 40, n = 100;
  RecordingTarget t = MakeTarget(w, h, n);
  RunBoxOut(t, 0);
  ASSERT_EQ(t.frames, w / 2);
  for (int f = 1; f <= w / 2; ++f) {
    const int g = int(std::nearbyint(f * double(h) / w));
    EXPECT_EQ(t.calls[size_t(f - 1)].target, (IntRect{w / 2 - f, h / 2 - g, w / 2 + f, h / 2 + g}));
  }
  EXPECT_TRUE(AllNew(t, {0, 0, w, h}));
}

TEST(Box, InStartsWithTheOldPictureAndShrinksIt) {
  const int w = 120, h = 96, n = 32;  // d = 3
  RecordingTarget first = MakeTarget(w, h, n);
  first.stopAfterFrame = 0;
  RunBoxIn(first, 0);
  ASSERT_EQ(first.frames, 1);
  EXPECT_EQ(CountNew(first, {0, 0, w, h}), 0);

  RecordingTarget later = MakeTarget(w, h, n);
  later.stopAfterFrame = 10;  // f = 60 - 10 * 3 = 30, g = 24
  RunBoxIn(later, 0);
  EXPECT_EQ(CountNew(later, {0, 0, w, h}), w * h - 60 * 48);
  EXPECT_EQ(CountNew(later, {30, 24, 90, 72}), 0);
}

TEST(Ellipse, OutWithFortyFramesTakesTwentyEightAndStartsOld) {
  RecordingTarget t = MakeTarget(200, 160, 40);
  RunEllipse(t, 71 - 70);
  EXPECT_EQ(t.frames, 28);

  RecordingTarget first = MakeTarget(200, 160, 40);
  first.stopAfterFrame = 0;
  RunEllipse(first, 71 - 70);
  ASSERT_EQ(first.frames, 1);
  EXPECT_EQ(CountNew(first, {0, 0, 200, 160}), 0);

  // The ellipse grows every frame and keeps what it revealed.
  int before = 0;
  for (int k = 1; k < 28; k += 5) {
    RecordingTarget part = MakeTarget(200, 160, 40);
    part.stopAfterFrame = k;
    RunEllipse(part, 71 - 70);
    const int now = CountNew(part, {0, 0, 200, 160});
    EXPECT_GT(now, before) << k;
    EXPECT_TRUE(IsNew(part, 100, 80));
    before = now;
  }
}

TEST(Ellipse, InLeavesTheMiddleForLast) {
  RecordingTarget t = MakeTarget(200, 160, 40);
  t.stopAfterFrame = 10;
  RunEllipse(t, 72 - 70);
  EXPECT_TRUE(IsNew(t, 0, 0));
  EXPECT_TRUE(IsOld(t, 100, 80));
}

TEST(Ellipse, FromLeftFlattensItsCornersAfterTheEllipsePhase) {
  const int w = 1000, h = 800, n = 40;
  RecordingTarget t = MakeTarget(w, h, n);
  RunEllipse(t, 73 - 70);
  EXPECT_EQ(t.frames, 62);  // i = 0 to 61

  // i = 40: the half ellipse reaches the right edge only around the middle.
  RecordingTarget phase1 = MakeTarget(w, h, n);
  phase1.stopAfterFrame = 40;
  RunEllipse(phase1, 73 - 70);
  EXPECT_TRUE(IsNew(phase1, w - 1, h / 2));
  EXPECT_TRUE(IsOld(phase1, w - 1, 0));
  EXPECT_TRUE(IsOld(phase1, w - 1, 250));

  // i = 41: corner ellipse 750 x 600; the band between the corners is open.
  RecordingTarget flat = MakeTarget(w, h, n);
  flat.stopAfterFrame = 41;
  RunEllipse(flat, 73 - 70);
  EXPECT_TRUE(IsNew(flat, w - 1, 310));
  EXPECT_TRUE(IsOld(flat, w - 1, 0));

  // From i = 56 the shape is the whole rectangle.
  RecordingTarget full = MakeTarget(w, h, n);
  full.stopAfterFrame = 56;
  RunEllipse(full, 73 - 70);
  EXPECT_TRUE(AllNew(full, {0, 0, w, h}));
}

TEST(Sweep, FromInsideOutWalksTheSpiralToTheTopLeft) {
  const int w = 1000, h = 800, n = 40;
  RecordingTarget t = MakeTarget(w, h, n);
  RunSweepInOut(t, 101 - 100);
  ASSERT_EQ(t.frames, 96);
  // Blocks of 125 x 100 starting left of and above the middle, 80 pixels a
  // frame to the right, then down once the right bound is reached.
  EXPECT_EQ(t.calls[0].target, (IntRect{375, 300, 500, 400}));
  EXPECT_EQ(t.calls[1].target, (IntRect{455, 300, 580, 400}));
  EXPECT_EQ(t.calls[2].target, (IntRect{500, 300, 625, 400}));
  EXPECT_EQ(t.calls[3].target, (IntRect{500, 380, 625, 480}));
  for (size_t k = 1; k < t.calls.size(); ++k) {
    const IntRect& a = t.calls[k - 1].target;
    const IntRect& b = t.calls[k].target;
    // One step along one axis, never more than the speed.
    EXPECT_TRUE((a.top == b.top && std::abs(a.left - b.left) <= 80) ||
                (a.left == b.left && std::abs(a.top - b.top) <= 80))
        << k;
  }
}

TEST(Sweep, FromOutsideInStopsWhenTheBoundsCross) {
  const int w = 1000, h = 800, n = 40;
  RecordingTarget t = MakeTarget(w, h, n);
  RunSweepInOut(t, 102 - 100);
  EXPECT_LT(t.frames, 4 * n + 1);
  // The first lap runs along the edges.
  EXPECT_EQ(t.calls[0].target, (IntRect{0, 0, 125, 100}));
  EXPECT_TRUE(AllNew(t, {0, 0, w, 100}));
  EXPECT_TRUE(AllNew(t, {w - 125, 0, w, h}));
}

// Keeps the screen after every paint.
class SnapshotTarget : public RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  void PaintClipped(From from, const IntRect& s, const IntRect& t) override {
    RecordingTarget::PaintClipped(from, s, t);
    shots.push_back(screen.copy());
  }
  std::vector<QImage> shots;
};

// The rectangle of pixels that turned new between two screens; empty when
// none did, and -1 in left when they do not form one rectangle.
IntRect NewlyRevealed(const QImage& before, const QImage& after, const QImage& newPicture) {
  int left = after.width(), top = after.height(), right = 0, bottom = 0, count = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) {
        if (after.pixel(x, y) != newPicture.pixel(x, y)) return {-1, 0, 0, 0};
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
        ++count;
      }
  if (count == 0) return {};
  if (count != (right - left) * (bottom - top)) return {-1, 0, 0, 0};
  return {left, top, right, bottom};
}

TEST(RandomShapes, EveryBandIsRevealedExactlyOnce) {
  const int w = 119, h = 95, n = 32;
  for (const int effect : {96, 97}) {
    SCOPED_TRACE(effect);
    SnapshotTarget t(NewPicture(w, h), OldPicture(w, h), n);
    RunRandomShapes(t, effect - 95);
    const int d = 32;
    ASSERT_EQ(t.shots.size(), size_t(d));
    std::set<int> seen;
    QImage before = t.OldPicture();
    for (const QImage& shot : t.shots) {
      const IntRect r = NewlyRevealed(before, shot, t.NewPicture());
      ASSERT_FALSE(r.empty());
      ASSERT_GE(r.left, 0);
      // A whole band: the full height (width) and the band's own extent.
      const int size = effect == 96 ? h : w, start = effect == 96 ? r.top : r.left;
      int e = 0;
      while (e < d && size * e / d < start) ++e;
      if (effect == 96) {
        EXPECT_EQ(r, (IntRect{0, h * e / d, w, h * (e + 1) / d}));
      } else {
        EXPECT_EQ(r, (IntRect{w * e / d, 0, w * (e + 1) / d, h}));
      }
      EXPECT_TRUE(seen.insert(e).second) << e;
      before = shot;
    }
    EXPECT_EQ(seen.size(), size_t(d));
  }
}

TEST(RandomShapes, RectanglesRevealEveryCellOnce) {
  // d = min(32, 95 / 4) = 23: 24 x 24 cells, 20 per frame; the last row and
  // column lie outside the picture.
  const int w = 119, h = 95, n = 32, d = 23;
  SnapshotTarget t(NewPicture(w, h), OldPicture(w, h), n);
  RunRandomShapes(t, 98 - 95);
  ASSERT_EQ(t.shots.size(), size_t((24 * 24 + 19) / 20));
  // Count how often each inside cell turns new.
  std::vector<int> times(size_t(d * d), 0);
  QImage before = t.OldPicture();
  for (const QImage& shot : t.shots) {
    for (int cy = 0; cy < d; ++cy)
      for (int cx = 0; cx < d; ++cx) {
        const int x = w * cx / d, y = h * cy / d;
        if (before.pixel(x, y) != shot.pixel(x, y)) ++times[size_t(cy * d + cx)];
      }
    before = shot;
  }
  for (int k = 0; k < d * d; ++k) EXPECT_EQ(times[size_t(k)], 1) << k;
  EXPECT_TRUE(AllNew(t, {0, 0, w, h}));
}

TEST(RandomShapes, LargeEllipsesTakeOneHundredTwentyOneFramesAtAnySpeed) {
  for (const int n : {4, 32, 1024}) {
    SCOPED_TRACE(n);
    RecordingTarget t = MakeTarget(160, 120, n);
    RunRandomShapes(t, 100 - 95);
    EXPECT_EQ(t.frames, 121);
  }
}

TEST(RandomShapes, SeededShuffleRepeatsAndAnotherSeedDiffers) {
  SnapshotTarget a(NewPicture(119, 95), OldPicture(119, 95), 32);
  SnapshotTarget b(NewPicture(119, 95), OldPicture(119, 95), 32);
  SnapshotTarget c(NewPicture(119, 95), OldPicture(119, 95), 32);
  c.generator.seed(999);
  for (SnapshotTarget* t : {&a, &b, &c}) RunRandomShapes(*t, 96 - 95);
  ASSERT_EQ(a.shots.size(), b.shots.size());
  EXPECT_TRUE(a.shots[3] == b.shots[3]);
  EXPECT_FALSE(a.shots[3] == c.shots[3]);
}

struct Probe {
  int effect;
  int lastFrame;  // the frame i the run stops after
  int x, y;
  bool revealed;
};

TEST(PolygonSweep, RegionsOfEarlyFrames) {
  // 120 x 96, N = 32.
  const Probe probes[] = {
      // 77 at i = 8: legs A2 = 60, B2 = 48 from the top-left corner.
      {77, 8, 0, 0, true},
      {77, 8, 10, 10, true},
      {77, 8, 40, 30, false},
      {77, 8, 61, 0, false},
      // 83 at i = N / 4: the top triangle up to (120, 0); the left one not yet.
      {83, 8, 60, 10, true},
      {83, 8, 5, 40, false},
      // 84 turns the other way: the left triangle first.
      {84, 8, 5, 40, true},
      {84, 8, 60, 10, false},
      // 89 pivots on the bottom-left corner, 90 on the top-right one.
      {89, 4, 100, 95, true},
      {89, 4, 119, 40, false},
      {90, 4, 119, 60, true},
      {90, 4, 40, 95, false},
      // 93 grows from the middle, 92 from the corners.
      {93, 4, 60, 48, true},
      {93, 4, 0, 0, false},
      {92, 4, 0, 0, true},
      {92, 4, 60, 48, false},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE("effect " + std::to_string(p.effect) + " at " + std::to_string(p.x) + "," +
                 std::to_string(p.y));
    RecordingTarget t = MakeTarget(120, 96, 32);
    t.stopAfterFrame = p.lastFrame;
    RunPolygonSweep(t, p.effect - 76);
    ASSERT_EQ(t.frames, p.lastFrame + 1);
    EXPECT_EQ(IsNew(t, p.x, p.y), p.revealed);
    EXPECT_EQ(IsOld(t, p.x, p.y), !p.revealed);
  }
}

TEST(PolygonSweep, TrianglesWithFortyFramesTakeTwentyTwo) {
  const int w = 600, h = 480, n = 40;  // K = 20; grid cells of 100 x 80
  SnapshotTarget t(NewPicture(w, h), OldPicture(w, h), n);
  RunPolygonSweep(t, 87 - 76);
  ASSERT_EQ(t.frames, 22);
  ASSERT_EQ(t.shots.size(), 22u);
  // i = 10: legs of 100 x 80 leave the lower right half of every cell.
  const QImage& early = t.shots[10];
  EXPECT_EQ(early.pixel(10, 10), t.NewPicture().pixel(10, 10));
  EXPECT_EQ(early.pixel(90, 70), t.OldPicture().pixel(90, 70));
  EXPECT_EQ(early.pixel(190, 150), t.OldPicture().pixel(190, 150));
  // From i = K every cell is covered.
  EXPECT_TRUE(AllNew(t, {0, 0, w, h}));
  EXPECT_TRUE(t.shots[19] != t.shots[20]);
}

TEST(Shape, FrameCountBelowOneOrUnknownMemberPaintsNothing) {
  for (const Effect& e : kEffects) {
    SCOPED_TRACE(e.number);
    RecordingTarget zero = MakeTarget(40, 30, 0);
    e.run(zero, e.member);
    EXPECT_EQ(zero.frames, 0);
  }
  RecordingTarget t = MakeTarget(40, 30, 8);
  RunLineDrop(t, 5);
  RunEllipse(t, 7);
  RunSweepInOut(t, 3);
  RunRandomShapes(t, 6);
  RunPolygonSweep(t, 20);
  EXPECT_EQ(t.frames, 0);
}

}  // namespace
}  // namespace saver
