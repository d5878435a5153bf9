#include "trans/slide.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>
#include <vector>

#include "support/recording_target.h"

namespace saver {
namespace {

using test::RecordingTarget;
using From = PaintTarget::From;

QImage Solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Every pixel differs from every pixel of the other pattern, and within one
// pattern the position can be read back, so a shifted copy shows.
QImage OldPattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, 10));
  return image;
}
QImage NewPattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(y & 255, x & 255, 200));
  return image;
}

bool Staggered(int member) { return member == 14 || member == 16 || member == 19 || member == 20; }

int ExpectedFrames(int member, int n) {
  if (member == 10) return n + 1;
  return Staggered(member) ? 9 * (n / 4) + n : n;
}

bool Inside(const IntRect& r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h;
}

struct Size {
  int width, height, frameCount;
};

class SlideEffects : public ::testing::TestWithParam<Size> {};

// For every member: its frame count (N; N + 1 for the door; 9Q + N when
// staggered), paints within the picture and equal in size, no wait after
// the last frame, and the new picture everywhere once the pieces have landed.
TEST_P(SlideEffects, EveryMemberEndsOnTimeInsideThePictureWithTheNewPictureShown) {
  const Size size = GetParam();
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
  for (int member = 1; member <= 22; ++member) {
    SCOPED_TRACE("member " + std::to_string(member));
    RecordingTarget target(Solid(size.width, size.height, red),
                           Solid(size.width, size.height, blue), size.frameCount);
    RunSlide(target, member);

    EXPECT_EQ(target.frames, ExpectedFrames(member, size.frameCount));
    EXPECT_EQ(target.waits, target.frames - 1);
    for (const auto& call : target.calls) {
      ASSERT_TRUE(Inside(call.source, size.width, size.height));
      ASSERT_TRUE(Inside(call.target, size.width, size.height));
      ASSERT_EQ(call.source.width(), call.target.width());
      ASSERT_EQ(call.source.height(), call.target.height());
      ASSERT_FALSE(call.target.empty());
      if (member != 10) {
        ASSERT_EQ(call.from, From::New);
      }
    }

    // Pieces land within a pixel of their place (a window of odd size, a
    // start rounded away from the travel), which can leave the old picture in
    // a line one pixel thin; the final whole-picture paint covers it. The
    // old halves of the door end pushed against the outer edges, partly in
    // view, and the strips behind them stop a step short of the edges.
    const int margin = member == 10
                           ? int(std::ceil(double(size.width) / (2.0 * size.frameCount))) + 2
                           : 0;
    auto old = [&](int x, int y) { return target.screen.pixel(x, y) != red; };
    int oldBlocks = 0;
    for (int y = 0; y + 1 < size.height; ++y)
      for (int x = margin; x + 1 < size.width - margin; ++x)
        if (old(x, y) && old(x + 1, y) && old(x, y + 1) && old(x + 1, y + 1)) ++oldBlocks;
    EXPECT_EQ(oldBlocks, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlideEffects,
                         ::testing::Values(Size{119, 95, 32}, Size{1001, 767, 200},
                                           Size{119, 95, 4}, Size{8, 5, 4}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) + "_N" +
                                  std::to_string(info.param.frameCount);
                         });

TEST(SlideEffectsStop, EveryMemberStopsAfterTheFrameInWhichAStopIsRequested) {
  for (int member = 1; member <= 22; ++member) {
    SCOPED_TRACE("member " + std::to_string(member));
    RecordingTarget target(Solid(119, 95, qRgb(255, 0, 0)), Solid(119, 95, qRgb(0, 0, 255)), 32);
    target.stopAfterFrame = 3;  // true from the fourth frame on
    RunSlide(target, member);
    EXPECT_EQ(target.frames, 4);
    EXPECT_EQ(target.waits, 3);
  }
}

TEST(SlideEffectsEdges, SlideFromLeftInFourFramesPaintsTheRoundedRectangles) {
  const int w = 119, h = 95;
  RecordingTarget target(NewPattern(w, h), OldPattern(w, h), 4);
  RunSlide(target, 5);

  // W / 4 = 29.75 per frame: the right edge of the picture is at 29.75,
  // 59.5 (to even: 60), 89.25, then the picture is in place.
  const std::vector<RecordingTarget::Call> expected = {
      {From::New, {89, 0, 119, 95}, {0, 0, 30, 95}, 1},
      {From::New, {59, 0, 119, 95}, {0, 0, 60, 95}, 2},
      {From::New, {30, 0, 119, 95}, {0, 0, 89, 95}, 3},
      {From::New, {0, 0, 119, 95}, {0, 0, 119, 95}, 4},
  };
  ASSERT_EQ(target.calls.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(target.calls[k].source, expected[k].source) << k;
    EXPECT_EQ(target.calls[k].target, expected[k].target) << k;
    EXPECT_EQ(target.calls[k].frame, expected[k].frame) << k;
  }
  EXPECT_EQ(target.screen, target.NewPicture());
}

TEST(SlideEffectsEdges, FallingColumnsLandOneQuarterApartAndEndAfter104Frames) {
  const int w = 119, h = 95, n = 32;
  RecordingTarget target(NewPattern(w, h), OldPattern(w, h), n);
  RunSlide(target, 14);
  EXPECT_EQ(target.frames, 104);

  auto column = [&](int i) { return IntRect{(i - 1) * w / 10, 0, i * w / 10, h}; };
  auto inPlaceAt = [&](int i, int frame) {
    for (const auto& call : target.calls)
      if (call.frame == frame && call.target.left == column(i).left)
        return call.source == column(i) && call.target == column(i);
    return false;
  };
  EXPECT_FALSE(inPlaceAt(1, 31));
  EXPECT_TRUE(inPlaceAt(1, 32));
  EXPECT_FALSE(inPlaceAt(10, 103));
  EXPECT_TRUE(inPlaceAt(10, 104));

  // At the first frame the later columns are still entirely above their
  // windows and paint nothing.
  int firstFrameCalls = 0;
  for (const auto& call : target.calls)
    if (call.frame == 1) {
      ++firstFrameCalls;
      EXPECT_EQ(call.target.left, column(1).left);
      EXPECT_EQ(call.target.right, column(1).right);
    }
  EXPECT_EQ(firstFrameCalls, 1);
}

TEST(SlideEffectsEdges, DoorOpenStartsWithTheOldHalvesInPlaceAndANewStripInTheMiddle) {
  const int w = 119, h = 95, n = 32;
  const QImage oldPicture = OldPattern(w, h), newPicture = NewPattern(w, h);
  RecordingTarget target(newPicture, oldPicture, n);
  target.stopAfterFrame = 0;
  RunSlide(target, 10);
  ASSERT_EQ(target.frames, 1);

  const int w2 = w / 2, c = int(std::ceil(double(w) / (2.0 * n)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool strip = (x >= w2 - 1 && x < w2 - 1 + c) || (x >= w2 + 1 - c && x < w2 + 1);
      ASSERT_EQ(target.screen.pixel(x, y), (strip ? newPicture : oldPicture).pixel(x, y))
          << x << "," << y;
    }
}

TEST(SlideEffectsEdges, DoorOpenPushesTheOldHalvesOutwardAsTheMiddleOpens) {
  const int w = 119, h = 95, n = 32;
  const QImage oldPicture = OldPattern(w, h), newPicture = NewPattern(w, h);
  RecordingTarget target(newPicture, oldPicture, n);
  target.stopAfterFrame = n / 2 - 1;
  RunSlide(target, 10);
  ASSERT_EQ(target.frames, n / 2);

  // Halfway the middle half shows the new picture, and each outer quarter
  // shows its old half moved outward by about k * W / (2N) less the rounded
  // start offset (within a pixel).
  const int y = h / 2, k = n / 2;
  const double d = double(w) / (2.0 * n), shift = k * d - std::nearbyint(d);
  for (int x = w / 4 + 2; x < w - w / 4 - 2; ++x)
    EXPECT_EQ(target.screen.pixel(x, y), newPicture.pixel(x, y)) << x;
  for (int x = 0; x < w / 4 - 2; ++x) {
    ASSERT_EQ(qBlue(target.screen.pixel(x, y)), 10) << x;  // old picture
    EXPECT_NEAR(qRed(target.screen.pixel(x, y)), x + shift, 1.0) << x;
  }
  for (int x = w - w / 4 + 2; x < w; ++x) {
    ASSERT_EQ(qBlue(target.screen.pixel(x, y)), 10) << x;
    EXPECT_NEAR(qRed(target.screen.pixel(x, y)), x - shift, 1.0) << x;
  }
}

TEST(SlideEffectsEdges, NoFramesWithoutAFrameCount) {
  RecordingTarget target(Solid(20, 10, qRgb(255, 0, 0)), Solid(20, 10, qRgb(0, 0, 255)), 0);
  RunSlide(target, 1);
  EXPECT_EQ(target.frames, 0);
  EXPECT_TRUE(target.calls.empty());
}

}  // namespace
}  // namespace saver
