/*
 * Runs the unfold effects 23 to 64 against a recording target and checks what they paint.
 * RunUnfold takes a member number, the effect number minus 22, and leaves its traces in the
 * target: the frame and wait counters, the log of paint calls and the screen image. The first test
 * compares these with a table and two helper functions for several sizes; the later ones pin down
 * single effects, often setting stopAfterFrame before the run so that the half-finished screen can
 * be inspected.
 */
#include "trans/unfold.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_target.h"

namespace saver {
namespace {

using test::MakeTarget;
using test::NewPicture;
using test::OldPicture;
using test::RecordingTarget;

// Pixels of `rect` that still differ from the new picture.
int Unrevealed(const RecordingTarget& t, const IntRect& rect) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      if (t.screen.pixel(x, y) != t.NewPicture().pixel(x, y)) ++count;
  return count;
}

// Each value selects one frame-count formula in ExpectedFrames; effects that share a value share
// only their length, not their paints per frame.
enum class Length { N, N1, N2, N2x, N2x1, Columns, Staggered, MW, MW2, MH, MH2, Snake, Download };

struct Member {
  int effect;
  int rects;  // paints per frame
  Length length;
};

// Frame counts and rectangle counts per effect.
const Member kMembers[] = {
    {23, 1, Length::N},          {24, 1, Length::N1},         {25, 1, Length::N},
    {26, 1, Length::N1},         {27, 2, Length::N},          {28, 2, Length::N1},
    {29, 2, Length::N1},         {30, 2, Length::N1},         {31, 2, Length::N1},
    {32, 2, Length::N1},         {33, 4, Length::N2},         {34, 4, Length::N1},
    {35, 10, Length::N1},        {36, 10, Length::Columns},   {37, 10, Length::N1},
    {38, 10, Length::Columns},   {39, 2, Length::N1},         {40, 2, Length::N1},
    {41, 20, Length::Staggered}, {42, 20, Length::Staggered}, {43, 2, Length::MW},
    {44, 2, Length::MH},         {45, 2, Length::MW2},        {46, 2, Length::MH2},
    {47, 32, Length::N2x},       {48, 32, Length::N2x1},      {49, 32, Length::N2x1},
    {50, 32, Length::N2x},       {51, 32, Length::N1},        {52, 32, Length::N2x},
    {53, 32, Length::N2x1},      {54, 32, Length::N2x1},      {55, 32, Length::N2x},
    {56, 32, Length::N1},        {57, 4, Length::MH2},        {58, 4, Length::MH2},
    {59, 4, Length::MH2},        {60, 4, Length::MH2},        {61, 10, Length::Snake},
    {62, 10, Length::Snake},     {63, 4, Length::Download},   {64, 4, Length::Download},
};

// With w = 119, h = 95, n = 32: Columns gives 9 * 16 + 32 = 176, Staggered rounds 75.2 to 75,
// Snake gives 10 * 10 + 1 = 101 and Download 4 * min(8, 23) = 32. Except for Staggered the
// divisions are integer ones, so their order matters.
int ExpectedFrames(Length length, int w, int h, int n) {
  // Effects that work from two sides get no more steps than half the picture has pixels.
  const int mw = std::min(n, w / 2), mh = std::min(n, h / 2);
  switch (length) {
    case Length::N: return n;
    case Length::N1: return n + 1;
    case Length::N2: return n + 2;
    case Length::N2x: return 2 * n;
    case Length::N2x1: return 2 * n + 1;
    case Length::Columns: return 9 * (n / 2) + n;
    case Length::Staggered: return int(std::nearbyint(n + 1.35 * n));
    case Length::MW: return mw;
    case Length::MW2: return 2 * mw;
    case Length::MH: return mh;
    case Length::MH2: return 2 * mh;
    case Length::Snake: return 10 * std::max(4, n / 3) + 1;
    case Length::Download: return 4 * std::min(n / 4, h / 4);
  }
  // Reached only by a value outside the enumeration; no frame count can equal it.
  return -1;
}

// The part of the picture an effect reveals by itself; the rest is left to
// the runner's final paint.
IntRect Revealed(int effect, int w, int h, int n) {
  switch (effect) {
    // At the last step the wide rectangle of the band reaches past both
    // sides (unless N divides W), so it counts as outside and the band stays.
    case 27:
    // For h = 95 and n = 32 this is 31 * 95 / 32 = 92.03, so rows 0 to 91 must be new.
    case 28: return {0, 0, w, int(std::nearbyint((n - 1) * double(h) / n))};
    case 29:
    case 30: return {0, int(std::nearbyint(double(h) / n)), w, h};
    // Rounding at the quarter edges, and lines that start at W - 1 and H - 1,
    // miss a few pixels on the border.
    case 33:
    case 59: return {1, 1, w - 1, h - 1};
    default: return {0, 0, w, h};
  }
}

struct Size {
  int w, h, n;
};

class UnfoldAllEffects : public testing::TestWithParam<Size> {};

TEST_P(UnfoldAllEffects, FramesPaintsAndRevealedPicture) {
  const Size s = GetParam();
  for (const Member& m : kMembers) {
    SCOPED_TRACE("effect " + std::to_string(m.effect));
    RecordingTarget t = MakeTarget(s.w, s.h, s.n);
    RunUnfold(t, m.effect - 22);

    const int frames = ExpectedFrames(m.length, s.w, s.h, s.n);
    EXPECT_EQ(t.frames, frames);
    EXPECT_EQ(t.waits, frames - 1);
    // Empty rectangles are logged too, so the count is exact. It is asserted because the loop
    // below says little if paints are missing.
    ASSERT_EQ(t.calls.size(), size_t(m.rects * frames));
    for (const auto& c : t.calls) {
      EXPECT_EQ(c.from, PaintTarget::From::New);
      EXPECT_EQ(c.source, c.target);
      // An empty rectangle may lie outside the picture, as when a band starts at y = H, so the
      // bounds apply only to the others.
      if (c.target.empty()) continue;
      EXPECT_TRUE(c.target.left >= 0 && c.target.top >= 0 && c.target.right <= s.w &&
                  c.target.bottom <= s.h)
          << c.target.left << "," << c.target.top << "," << c.target.right << ","
          << c.target.bottom;
    }
    EXPECT_EQ(Unrevealed(t, Revealed(m.effect, s.w, s.h, s.n)), 0);
  }
}

// The odd sizes leave remainders in the strip widths. With n = 4 the lower limit in Snake decides,
// max(4, 1), and Download has one step in each of its four passes.
INSTANTIATE_TEST_SUITE_P(Sizes, UnfoldAllEffects,
                         testing::Values(Size{119, 95, 32}, Size{1001, 767, 200}, Size{119, 95, 4},
                                         Size{1001, 767, 4}));

// Whether every pixel of r shows the new (the old) picture.
bool AllNew(const RecordingTarget& t, const IntRect& r) { return Unrevealed(t, r) == 0; }
// Counts pixels that are not new instead of comparing with the old picture, so it relies on the
// two pictures differing at every pixel of r.
bool AllOld(const RecordingTarget& t, const IntRect& r) {
  return Unrevealed(t, r) == r.width() * r.height();
}

TEST(Unfold, LinesFromLeftOnPreviewDrawEvenBandsThenOddBands) {
  const int w = 119, h = 95, n = 32;
  RecordingTarget t = MakeTarget(w, h, n);
  // Frames count from 0 here, so n - 1 lets exactly n frames run.
  t.stopAfterFrame = n - 1;  // stop after the first pass
  RunUnfold(t, 47 - 22);
  ASSERT_EQ(t.frames, n);
  // Bands of Ceil(95 / 32) = 3 pixels; the last starts at y = 93.
  for (int r = 0; r < 32; ++r) {
    SCOPED_TRACE(r);
    const IntRect band{0, 3 * r, w, std::min(h, 3 * r + 3)};
    if (r % 2 == 0)
      EXPECT_TRUE(AllNew(t, band));
    else
      EXPECT_TRUE(AllOld(t, band));
  }
  // Call 30 is band 30 in the first frame: y = 3 * 30, and a step of Ceil(119 / 32) = 4 pixels
  // wide.
  EXPECT_EQ(t.calls[30].target, (IntRect{0, 90, 4, 93}));

  RecordingTarget full = MakeTarget(w, h, n);
  RunUnfold(full, 47 - 22);
  EXPECT_EQ(full.frames, 2 * n);
  // The second pass of the last band enters at frame N + 1.
  const auto& last = full.calls[size_t(n) * 32 + 31];
  EXPECT_EQ(last.frame, n + 1);
  EXPECT_EQ(last.target, (IntRect{0, 93, 4, 95}));
}

TEST(Unfold, LinesFromSidesOnNarrowPictureUseHalfTheWidth) {
  // Width 40 allows 20 steps and width 3 just one, although n asks for 32.
  for (const Size s : {Size{40, 30, 32}, Size{3, 30, 32}}) {
    SCOPED_TRACE(s.w);
    RecordingTarget t = MakeTarget(s.w, s.h, s.n);
    RunUnfold(t, 43 - 22);
    EXPECT_EQ(t.frames, s.w / 2);
    for (const auto& c : t.calls) EXPECT_GE(c.target.width(), 1);
    EXPECT_TRUE(AllNew(t, {0, 0, s.w, s.h}));
  }
}

TEST(Unfold, DownloadFromLeftTakesItsStepsFromTheHeight) {
  RecordingTarget t = MakeTarget(1024, 768, 1024);
  RunUnfold(t, 63 - 22);
  // The step count is min(1024 / 4, 768 / 4) = 192, so the height wins over N.
  EXPECT_EQ(t.frames, 4 * 192);
  // Passes of Ceil(1024 / 192 / 4) = 2 pixels.
  EXPECT_EQ(t.calls[0].target, (IntRect{0, 0, 2, 768}));
  EXPECT_TRUE(AllNew(t, {0, 0, 1024, 768}));
}

TEST(Unfold, UnfoldFromRightRevealsEverythingBeforeItsLastStep) {
  const int w = 119, h = 95, n = 32;
  RecordingTarget t = MakeTarget(w, h, n);
  // Strips of Ceil(119 / 32) = 4 pixels cover the width in 30 steps, so the picture is complete
  // after n frames and frame n + 1 has nothing left to paint.
  t.stopAfterFrame = n - 1;
  RunUnfold(t, 24 - 22);
  EXPECT_TRUE(AllNew(t, {0, 0, w, h}));

  RecordingTarget full = MakeTarget(w, h, n);
  RunUnfold(full, 24 - 22);
  ASSERT_EQ(full.frames, n + 1);
  EXPECT_TRUE(full.calls.back().target.empty());
}

TEST(Unfold, FirstStaggeredColumnFromTheFarSideCoversNothing) {
  // 41: the first band from the right starts at y = H; 42: the first column
  // from the bottom starts at x = W. Band (column) 0 is left to rectangle 0.
  const int w = 119, h = 95, n = 32;
  for (const int effect : {41, 42}) {
    SCOPED_TRACE(effect);
    RecordingTarget t = MakeTarget(w, h, n);
    RunUnfold(t, effect - 22);
    // Integer division gives 9 rows or 11 columns, just inside the first tenth (9.5 or 11.9), so
    // rounding at its edge cannot disturb the check.
    const IntRect first = effect == 41 ? IntRect{0, 0, w, h / 10} : IntRect{0, 0, w / 10, h};
    for (size_t i = 0; i < t.calls.size(); ++i) {
      const IntRect& r = t.calls[i].target;
      // A frame makes 20 paints; index 10 opens the second ten, which come from the far side.
      if (i % 20 == 10) {
        EXPECT_TRUE(r.empty());
      }
      // `first` starts at (0, 0), so comparing left and top is enough to detect an overlap.
      const bool touchesFirst = !r.empty() && r.left < first.right && r.top < first.bottom;
      if (touchesFirst) {
        EXPECT_EQ(i % 20, 0u);
      }
    }
    EXPECT_TRUE(AllNew(t, first));
  }
}

TEST(Unfold, SweepFromLeftRunsColumnsOneAfterAnother) {
  const int w = 119, h = 95, n = 32, m = 10;  // M = max(4, 32 / 3)
  RecordingTarget t = MakeTarget(w, h, n);
  // Three columns of m frames each. They end at 35.7, rounded to 36, and the fourth would end at
  // 47.6, rounded to 48; the columns between are not checked.
  t.stopAfterFrame = 3 * m - 1;
  RunUnfold(t, 61 - 22);
  ASSERT_EQ(t.frames, 3 * m);
  EXPECT_TRUE(AllNew(t, {0, 0, int(std::nearbyint(3 * w / 10.0)), h}));
  EXPECT_TRUE(AllOld(t, {int(std::nearbyint(4 * w / 10.0)), 0, w, h}));
}

// The frame under way is completed: after = 5 gives 6 frames, 5 waits and 6 * 32 = 192 paints,
// with no wait after the last frame.
TEST(Unfold, StopsAfterTheFrameInWhichAStopIsSeen) {
  for (const int after : {0, 5}) {
    SCOPED_TRACE(after);
    RecordingTarget t = MakeTarget(119, 95, 32);
    t.stopAfterFrame = after;
    RunUnfold(t, 51 - 22);
    EXPECT_EQ(t.frames, after + 1);
    EXPECT_EQ(t.waits, after);
    EXPECT_EQ(t.calls.size(), size_t(32 * (after + 1)));
  }
}

TEST(Unfold, PaintsNothingWithoutFramesOrForAnUnknownMember) {
  // Two frame counts that are not positive with valid members, then the numbers just outside the
  // valid range 1 to 42.
  for (const auto& [n, member] :
       {std::pair{0, 1}, std::pair{-4, 25}, std::pair{32, 0}, std::pair{32, 43}}) {
    RecordingTarget t = MakeTarget(119, 95, n);
    RunUnfold(t, member);
    EXPECT_EQ(t.frames, 0);
    EXPECT_TRUE(t.calls.empty());
  }
}

}  // namespace
}  // namespace saver
