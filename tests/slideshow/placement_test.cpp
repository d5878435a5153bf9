/*
 * Checks the arithmetic that places pictures, display panels and background pictures, to the exact
 * pixel. Tables of cases pass a mode and sizes to the placement functions and compare the
 * rectangle or position that comes back. Where a position is random, a scripted source supplies
 * the draws and records the range asked for, so the number and order of draws are checked along
 * with the result. Rounding, truncation and wrapping are part of the expected values, so a change
 * that looks harmless can fail here.
 */
#include "slideshow/placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace saver {

// Googletest uses these operators to show readable values when a comparison fails. A rectangle
// prints as its four edges, right and bottom included.
std::ostream& operator<<(std::ostream& os, const IntRect& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
// Panel bounds hold a position and a size, not two corners, so they print in another form.
std::ostream& operator<<(std::ostream& os, const PanelBounds& b) {
  return os << "{" << b.left << ", " << b.top << ", " << b.width << " x " << b.height << "}";
}
std::ostream& operator<<(std::ostream& os, const IntPoint& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

namespace {

// Hands out the scripted values in turn and records every range asked for.
struct ScriptedRandom {
  std::vector<int32_t> values;
  std::vector<int32_t> ranges;
  size_t next = 0;

  // The returned function keeps a pointer to this object, so the object must outlive it and stay
  // where it is.
  RandomBelow Source() {
    return [this](int32_t n) {
      // The range is recorded before the check, so an extra draw also shows up in `ranges`. Such a
      // draw yields 0 instead of reading past the end.
      ranges.push_back(n);
      EXPECT_LT(next, values.size()) << "unexpected draw over " << n;
      return next < values.size() ? values[next++] : 0;
    };
  }
};

TEST(FitRect, KeepsAspectAndCentres) {
  const struct {
    // Container width and height, then picture width and height. For 600 x 800 in 1024 x 768 the
    // height limits: the width is 768 x 600 / 800 = 576, leaving (1024 - 576) / 2 = 224 on the
    // left.
    int32_t a, b, c, d;
    IntRect expected;
  } cases[] = {
      {1024, 768, 800, 600, {0, 0, 1024, 768}},   // same aspect: width limits
      {1024, 768, 600, 800, {224, 0, 800, 768}},  // taller: height limits
      {1024, 768, 300, 200, {0, 42, 1024, 725}},  // scales up; 682.67 rounds to 683
      {1024, 768, 0, 600, {0, 0, 1024, 768}},     // a zero gives the container
      {0, 768, 300, 200, {0, 0, 0, 768}},
      {100, 100, 200, 1, {0, 50, 100, 50}},                         // 0.5 rounds to even 0
      {100, 100, 200, 3, {0, 49, 100, 51}},                         // 1.5 rounds to even 2
      {101, 100, 100, 100, {0, 0, 100, 100}},                       // odd leftover: left truncates
      {100000, 100000, 200000, 100000, {0, 46475, 100000, 53525}},  // a x d wraps at 32 bits
  };
  // In the wrapping case 100000 x 100000 becomes 1410065408; divided by 200000 that is 7050 high,
  // so the top is (100000 - 7050) / 2 = 46475.
  for (const auto& k : cases) {
    EXPECT_EQ(FitRect(k.a, k.b, k.c, k.d), k.expected)
        << k.a << " x " << k.b << " <- " << k.c << " x " << k.d;
  }
}

TEST(Placement, PictureInFrame) {
  const struct {
    const char* name;
    // Modes seen here: 0 fits, 1 stretches, 2 and 3 keep the natural size, 4 and 5 shrink when too
    // big, and others fit. 2 and 4 centre; 3, 5 and the others place at random.
    int32_t mode, wi, hi;  // on a 1024 x 768 frame
    // The left edge is drawn before the top, and an axis without room takes no draw. A picture
    // 2000 wide on 1024 draws below 976 and moves left by the result.
    std::vector<int32_t> draws;
    std::optional<IntRect> expected;
    // For a fitted picture the range is twice the centred margin: 300 x 200 leaves 42 above, so
    // the range is 84, although 768 - 683 is 85.
    std::vector<int32_t> ranges;
  } cases[] = {
      {"stretch", 1, 300, 200, {}, IntRect{0, 0, 1024, 768}, {}},
      {"fit, width limits", 0, 300, 200, {}, IntRect{0, 43, 1024, 725}, {}},
      {"fit, height limits", 0, 200, 300, {}, IntRect{256, 0, 768, 768}, {}},
      {"fit of zero width cannot be placed", 0, 0, 200, {}, std::nullopt, {}},
      {"fit of zero height cannot be placed", 0, 300, 0, {}, std::nullopt, {}},
      {"natural centre, cropped", 2, 2000, 1000, {}, IntRect{-488, -116, 1512, 884}, {}},
      {"shrink centre, small: as natural", 4, 300, 200, {}, IntRect{362, 284, 662, 484}, {}},
      {"shrink centre, too big: fitted", 4, 2000, 1000, {}, IntRect{0, 128, 1024, 640}, {}},
      {"natural random, frame-sized: no room", 3, 1024, 768, {}, IntRect{0, 0, 1024, 768}, {}},
      {"natural random", 3, 300, 200, {100, 50}, IntRect{100, 50, 400, 250}, {724, 568}},
      {"natural random, too wide: shifted left",
       3,
       2000,
       200,
       {10, 7},
       IntRect{-10, 7, 1990, 207},
       {976, 568}},
      {"shrink random, fits: as natural", 5, 300, 200, {3, 4}, IntRect{3, 4, 303, 204}, {724, 568}},
      {"shrink random, too big: fitted, moves down only",
       5,
       2000,
       1000,
       {200},
       IntRect{0, 200, 1024, 712},
       {256}},
      {"other mode: fitted, moves along the free axis",
       7,
       300,
       200,
       {0},
       IntRect{0, 0, 1024, 683},
       {84}},
      {"other mode, tall picture", -3, 600, 800, {447}, IntRect{447, 0, 1023, 768}, {448}},
  };
  for (const auto& k : cases) {
    ScriptedRandom random{k.draws, {}, 0};
    EXPECT_EQ(PlacePicture(k.mode, 1024, 768, k.wi, k.hi, random.Source()), k.expected) << k.name;
    // Comparing the ranges also catches a draw that was expected but never made.
    EXPECT_EQ(random.ranges, k.ranges) << k.name;
  }
}

TEST(Placement, FitOfOddSizeLosesAPixel) {
  // The fitted square is 101 wide, but its edges lie 50 either side of the middle at 500, so 100
  // remain. The height fills the frame and keeps all 101. Mode 0 draws nothing, so an empty random
  // source will do.
  const auto r = PlacePicture(0, 1000, 101, 1, 1, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (IntRect{450, 0, 550, 101}));
}

TEST(Placement, DisplayPanelOnScreen) {
  const struct {
    const char* name;
    int32_t mode;
    // Centring takes the right and bottom edges as the size and ignores left and top: for 330 and
    // 260 the panel is 331 x 261, at (1024 - 330) / 2 = 347 and (768 - 260) / 2 = 254.
    IntRect movie;  // on a 1024 x 768 screen
    std::vector<int32_t> draws;
    PanelBounds expected;
    // Unlike for pictures, the top is drawn first here: 768 - 241 = 527, then 1024 - 321 = 703.
    // The extra pixel counts in both ranges.
    std::vector<int32_t> ranges;
  } cases[] = {
      {"stretch", 1, {0, 0, 320, 240}, {}, {0, 0, 1024, 768}, {}},
      {"centre: one pixel larger", 2, {0, 0, 320, 240}, {}, {352, 264, 321, 241}, {}},
      {"shrink centre as centre", 4, {0, 0, 320, 240}, {}, {352, 264, 321, 241}, {}},
      {"centre sizes from right and bottom", 2, {10, 20, 330, 260}, {}, {347, 254, 331, 261}, {}},
      {"centre, too big: fitted with the extra pixel",
       2,
       {0, 0, 2000, 1000},
       {},
       {0, 128, 1025, 513},
       {}},
      {"fit with the extra pixel", 0, {0, 0, 320, 240}, {}, {0, 0, 1024, 769}, {}},
      {"random: top drawn first", 3, {0, 0, 320, 240}, {5, 7}, {7, 5, 321, 241}, {527, 703}},
      {"random, too big: fitted, left drawn first",
       5,
       {0, 0, 2000, 1000},
       {3},
       {0, 3, 1024, 512},
       {256}},
      {"random, screen-wide: no room, left 0", 3, {0, 0, 1024, 600}, {9}, {0, 9, 1025, 601}, {167}},
      {"random, screen-sized: at 0, 0", 9, {0, 0, 1024, 768}, {}, {0, 0, 1025, 769}, {}},
  };
  for (const auto& k : cases) {
    ScriptedRandom random{k.draws, {}, 0};
    EXPECT_EQ(PlaceDisplayPanel(k.mode, k.movie, 1024, 768, random.Source()), k.expected) << k.name;
    EXPECT_EQ(random.ranges, k.ranges) << k.name;
  }
}

TEST(Placement, BackgroundPicture) {
  const struct {
    const char* name;
    int32_t width, height, mode, gw, gh;
    // Tiles are counted rounded up, so 1024 x 768 with 100 x 100 needs 11 x 8 = 88 and the last
    // starts at (1000, 700).
    size_t copies;  // unscaled copies
    IntPoint first, last;
    // Empty when nothing is scaled. In centre mode a width of 1025 gives (1024 - 1025) / 2, which
    // truncates to 0 and still counts as fitting; 1026 gives -1 and is scaled down.
    std::optional<IntRect> scaled;
  } cases[] = {
      {"tile: 11 columns, 8 rows", 1024, 768, 0, 100, 100, 88, {0, 0}, {1000, 700}, {}},
      {"tile exact fit", 200, 100, 0, 100, 50, 4, {0, 0}, {100, 50}, {}},
      {"tile of no width", 1024, 768, 0, 0, 100, 0, {}, {}, {}},
      {"fit", 1024, 768, 1, 200, 100, 0, {}, {}, IntRect{0, 128, 1024, 640}},
      {"fit on an empty canvas", 0, 768, 1, 200, 100, 0, {}, {}, {}},
      {"fit to nothing high", 1024, 768, 1, 100000, 1, 0, {}, {}, {}},
      {"centre", 1024, 768, 2, 100, 100, 1, {462, 334}, {462, 334}, {}},
      {"centre, one pixel wider: unscaled at 0",
       1024,
       768,
       2,
       1025,
       100,
       1,
       {0, 334},
       {0, 334},
       {}},
      {"centre, two pixels wider: fitted",
       1024,
       768,
       5,
       1026,
       100,
       0,
       {},
       {},
       IntRect{0, 334, 1024, 434}},
  };
  for (const auto& k : cases) {
    const auto p = PlaceBackgroundPicture(k.width, k.height, k.mode, k.gw, k.gh);
    ASSERT_EQ(p.unscaledAt.size(), k.copies) << k.name;
    // front() and back() must not be called on an empty list, and the ASSERT above has made sure
    // the real count equals this one.
    if (k.copies > 0) {
      EXPECT_EQ(p.unscaledAt.front(), k.first) << k.name;
      EXPECT_EQ(p.unscaledAt.back(), k.last) << k.name;
    }
    EXPECT_EQ(p.scaledInto, k.scaled) << k.name;
  }
}

}  // namespace
}  // namespace saver
