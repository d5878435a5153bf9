// The rules every effect keeps, checked for effects 0 to 120 through the
// dispatch at two picture sizes: no paint before the first frame, every
// paint inside the picture, a bounded number of frames with a wait between
// them, a stop request obeyed after any frame, and most of the new picture in
// place by the last frame (the runner's final paint completes it).
#include <gtest/gtest.h>

#include <string>

#include "support/recording_target.h"
#include "trans/transition.h"

namespace saver {
namespace {

using test::MakeTarget;
using test::RecordingTarget;

struct Size {
  int w, h, frames;
};

bool Inside(const IntRect& r, int w, int h) {
  return r.empty() || (r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h);
}

class AllEffects : public ::testing::TestWithParam<Size> {};

TEST_P(AllEffects, KeepTheSharedRules) {
  const Size s = GetParam();
  for (int effect = 0; effect <= 120; ++effect) {
    SCOPED_TRACE("effect " + std::to_string(effect));
    RecordingTarget t = MakeTarget(s.w, s.h, s.frames);
    DispatchEffect(EffectFamilies(), t, effect);
    // The longest families stagger their pieces: never more than ten times the count.
    EXPECT_LE(t.frames, 10 * s.frames + 1);
    EXPECT_LE(t.waits, t.frames);
    if (effect == 0) {
      EXPECT_EQ(t.frames, 0) << "no effect, no frames";
    }
    for (const auto& c : t.calls) {
      ASSERT_GE(c.frame, 1) << "a paint before the first frame";
      ASSERT_TRUE(Inside(c.target, s.w, s.h) && Inside(c.source, s.w, s.h));
    }
    // Every effect with frames shows the new picture by its last one (fades
    // within their last step); the runner's final paint then makes it whole.
    if (t.frames > 0) {
      int shown = 0;
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) shown += t.screen.pixel(x, y) != qRgb(0, 0, 255);
      EXPECT_GT(shown, s.w * s.h / 2) << "most of the new picture is in place";
    }
  }
}

TEST_P(AllEffects, StopAfterAnyFrame) {
  const Size s = GetParam();
  for (int effect = 1; effect <= 120; ++effect) {
    RecordingTarget full = MakeTarget(s.w, s.h, s.frames);
    DispatchEffect(EffectFamilies(), full, effect);
    for (int stopAfter : {0, 1, full.frames / 2, full.frames - 1}) {
      if (stopAfter < 0 || stopAfter >= full.frames) continue;
      SCOPED_TRACE("effect " + std::to_string(effect) + ", stop after frame " +
                   std::to_string(stopAfter));
      RecordingTarget t = MakeTarget(s.w, s.h, s.frames);
      t.stopAfterFrame = stopAfter;
      DispatchEffect(EffectFamilies(), t, effect);
      // The frame in which the stop came may finish; no other starts.
      EXPECT_LE(t.frames, std::max(stopAfter + 1, 1));
      for (const auto& c : t.calls) ASSERT_LE(c.frame, stopAfter + 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AllEffects,
                         ::testing::Values(Size{119, 95, 16}, Size{320, 181, 40}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

TEST(PaintClip, CutsBothRectanglesAlike) {
  const struct {
    IntRect source, target, wantSource, wantTarget;
  } cases[] = {
      // Inside: untouched.
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {0, 0, 10, 10}, {5, 5, 15, 15}},
      // Past the right and bottom edges at the same size.
      {{0, 0, 30, 20}, {90, 90, 120, 110}, {0, 0, 10, 10}, {90, 90, 100, 100}},
      // Before the left edge.
      {{10, 0, 40, 10}, {-10, 0, 20, 10}, {20, 0, 40, 10}, {0, 0, 20, 10}},
      // A source read past the picture moves the target with it.
      {{90, 0, 110, 10}, {0, 0, 20, 10}, {90, 0, 100, 10}, {0, 0, 10, 10}},
      // Stretched twice as wide: ten target pixels cut are five of the source.
      {{0, 0, 50, 10}, {-10, 0, 90, 10}, {5, 0, 50, 10}, {0, 0, 90, 10}},
      // Wholly outside: nothing.
      {{0, 0, 10, 10}, {100, 0, 110, 10}, {}, {}},
  };
  for (const auto& c : cases) {
    const auto [s, t] = ClipToPicture(c.source, c.target, 100, 100);
    EXPECT_EQ(s, c.wantSource);
    EXPECT_EQ(t, c.wantTarget);
  }
}

}  // namespace
}  // namespace saver
