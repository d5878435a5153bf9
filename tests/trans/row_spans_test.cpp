// The shape families fill their frames' shapes as runs per row instead of
// regions; the pixels must be exactly those of the regions the same shapes
// give (Qt's fill rule and rounding for polygons and ellipses), every frame,
// at every size.
#include "trans/row_spans.h"

#include <gtest/gtest.h>

#include <QPolygon>

#include <random>
#include <string>
#include <vector>

#include "trans/shape_geometry.h"

namespace saver {
namespace {

using Span = RowSpans::Span;

// The same shapes built as a region, the way the effects built them before.
class RegionSink {
 public:
  RegionSink(int32_t w, int32_t h) : picture_(0, 0, w, h) {}
  void AddRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    region_ += QRegion(l, t, r - l, b - t);
  }
  void AddEllipse(const QRect& r) { region_ += QRegion(r, QRegion::Ellipse); }
  void AddPolygon(std::span<const QPoint> points) {
    region_ += QRegion(QPolygon(QList<QPoint>(points.begin(), points.end())), Qt::WindingFill);
  }
  void Invert() { region_ = region_.xored(picture_); }
  QRegion Result() const { return region_ & picture_; }

 private:
  QRegion picture_, region_;
};

// The region's runs on each row, merged where they touch.
std::vector<std::vector<Span>> RegionRows(const QRegion& region, int32_t h) {
  std::vector<std::vector<Span>> rows(static_cast<size_t>(h));
  for (const QRect& r : region)
    for (int32_t y = std::max(r.top(), 0); y <= r.bottom() && y < h; ++y)
      rows[size_t(y)].push_back({r.left(), r.right() + 1});
  for (auto& row : rows) {
    std::sort(row.begin(), row.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    std::vector<Span> merged;
    for (const Span& s : row) {
      if (!merged.empty() && s.left <= merged.back().right)
        merged.back().right = std::max(merged.back().right, s.right);
      else
        merged.push_back(s);
    }
    row = merged;
  }
  return rows;
}

// The first row whose runs differ, or an empty string.
std::string FirstDifference(const QRegion& want, RowSpans& got) {
  const auto rows = RegionRows(want, got.Height());
  for (int32_t y = 0; y < got.Height(); ++y) {
    const auto row = got.Row(y);
    if (!std::equal(row.begin(), row.end(), rows[size_t(y)].begin(), rows[size_t(y)].end())) {
      std::string text = "row " + std::to_string(y) + ": want";
      for (const Span& s : rows[size_t(y)])
        text += " [" + std::to_string(s.left) + "," + std::to_string(s.right) + ")";
      text += ", got";
      for (const Span& s : row)
        text += " [" + std::to_string(s.left) + "," + std::to_string(s.right) + ")";
      return text;
    }
  }
  return {};
}

struct FrameSize {
  int32_t w, h, n;
};

// Every frame of 71 to 95, built both ways. Odd sizes round the middles and
// the corner ellipses unevenly; the screen-sized ones have the long edges
// and large ellipses whose stepping must agree to the pixel.
TEST(RowSpans, EveryFrameOfTheShapeEffectsHasTheRegionsPixels) {
  const struct {
    FrameSize size;
    int32_t frameStep;  // every frame, or a sample of the long runs
  } cases[] = {
      {{119, 95, 32}, 1},  {{64, 48, 4}, 1},        {{401, 233, 40}, 1},    {{7, 5, 16}, 1},
      {{640, 360, 96}, 1}, {{1920, 1080, 384}, 23}, {{1366, 768, 340}, 29}, {{3840, 2160, 768}, 97},
  };
  for (const auto& c : cases) {
    const auto [w, h, n] = c.size;
    for (int effect = 71; effect <= 95; ++effect) {
      const bool ellipse = effect <= 76, triangles = effect == 87;
      const int32_t k = (n + 1) / 2;
      const int32_t last = ellipse ? int32_t(1.5 * n) + 1 : triangles ? k + 1 : n;
      for (int32_t i = 0; i <= last; i += std::min(c.frameStep, std::max(1, last - i))) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " effect " +
                     std::to_string(effect) + " frame " + std::to_string(i));
        RegionSink region(w, h);
        RowSpans spans;
        spans.Reset(w, h);
        if (ellipse) {
          shape::EllipseFrame(region, effect - 70, i, w, h, n);
          shape::EllipseFrame(spans, effect - 70, i, w, h, n);
        } else if (triangles) {
          const int32_t j = i > k ? n + 1 : i;
          shape::TrianglesFrame(region, j, k, w, h);
          shape::TrianglesFrame(spans, j, k, w, h);
        } else {
          shape::SweepFrame(region, effect - 76, i, w, h, n);
          shape::SweepFrame(spans, effect - 76, i, w, h, n);
        }
        ASSERT_EQ(FirstDifference(region.Result(), spans), "");
      }
    }
  }
}

// The cells of 96 to 100, many to a frame as 98 and 99 take them: bands,
// rectangles and overlapping ellipses, also past the picture's edges.
TEST(RowSpans, RandomCellsHaveTheRegionsPixels) {
  const FrameSize sizes[] = {{119, 95, 32}, {1920, 1080, 384}, {33, 17, 4}};
  std::mt19937 random(5);
  for (const auto& [w, h, n] : sizes)
    for (int member = 1; member <= 5; ++member) {
      int32_t d = member == 1 ? std::min(n, h) : member == 2 ? std::min(n, w) : 10;
      if (member == 3) d = std::max(1, std::min(n, h / 4));
      if (member == 4) d = std::max(1, std::min(n, h / 8));
      for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " member " +
                     std::to_string(member) + " frame " + std::to_string(frame));
        RegionSink region(w, h);
        RowSpans spans;
        spans.Reset(w, h);
        for (int cell = 0; cell < 40; ++cell) {
          const int32_t x = int32_t(random() % uint32_t(d + 1)),
                        y = int32_t(random() % uint32_t(d + 1));
          shape::RandomCell(region, member, x, y, d, w, h);
          shape::RandomCell(spans, member, x, y, d, w, h);
        }
        ASSERT_EQ(FirstDifference(region.Result(), spans), "");
      }
    }
}

// Single shapes the effects never make but a fill rule must agree on:
// thin, flat, collinear and repeated-point triangles, shapes partly or wholly
// outside the picture, ellipses from one pixel up, and the inverse.
TEST(RowSpans, LoneShapesAndTheirInverseHaveTheRegionsPixels) {
  const int32_t w = 64, h = 48;
  std::mt19937 random(11);
  const auto coordinate = [&](int32_t size) {
    return int32_t(random() % uint32_t(size + 50)) - 25;
  };
  const std::vector<std::vector<QPoint>> fixed = {
      {{0, 0}, {0, 0}, {0, 0}},
      {{5, 5}, {30, 20}, {55, 35}},  // a point, a line
      {{0, 0}, {63, 1}, {0, 2}},
      {{10, 0}, {11, 47}, {9, 47}},  // thin
      {{-100, -100}, {200, 10}, {10, 300}},
      {{70, 0}, {90, 10}, {80, 40}},         // covering, outside
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}},  // a rectangle as a polygon
  };
  for (int k = 0; k < 3000; ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    RegionSink region(w, h);
    RowSpans spans;
    spans.Reset(w, h);
    if (k < int(fixed.size())) {
      region.AddPolygon(fixed[size_t(k)]);
      spans.AddPolygon(fixed[size_t(k)]);
    } else if (k % 3 == 0) {
      const QRect r(coordinate(w), coordinate(h), int32_t(random() % 90), int32_t(random() % 70));
      region.AddEllipse(r);
      spans.AddEllipse(r);
    } else {
      const std::vector<QPoint> points = {{coordinate(w), coordinate(h)},
                                          {coordinate(w), coordinate(h)},
                                          {coordinate(w), coordinate(h)}};
      region.AddPolygon(points);
      spans.AddPolygon(points);
    }
    if (k % 5 == 1) {
      region.Invert();
      spans.Invert();
    }
    ASSERT_EQ(FirstDifference(region.Result(), spans), "");
  }
}

std::vector<RowSpans::Span> Runs(const std::vector<PixelRun>& runs) {
  std::vector<Span> spans;
  for (const PixelRun& r : runs) spans.push_back({r.left, r.right});
  return spans;
}

TEST(RowSpans, NewlyCoveredIsWhatTheShapeAddsToTheLastOne) {
  const struct {
    std::vector<Span> now, before, want;
  } cases[] = {
      {{{0, 10}}, {}, {{0, 10}}},
      {{{0, 10}}, {{2, 4}, {6, 8}}, {{0, 2}, {4, 6}, {8, 10}}},
      {{{0, 10}}, {{0, 10}}, {}},
      // Earlier runs that reach past the new one, on both sides.
      {{{5, 10}, {20, 30}}, {{0, 7}, {9, 22}, {28, 40}}, {{7, 9}, {22, 28}}},
      // The shape shrank: nothing new.
      {{{4, 6}}, {{0, 10}}, {}},
      {{}, {{0, 10}}, {}},
  };
  for (const auto& c : cases) {
    RowSpans now, before;
    now.Reset(40, 2);
    before.Reset(40, 2);
    for (const Span& s : c.now) now.AddRect(s.left, 1, s.right, 2);
    for (const Span& s : c.before) before.AddRect(s.left, 1, s.right, 2);
    std::vector<PixelRun> runs;
    NewlyCovered(now, &before, runs);
    EXPECT_EQ(Runs(runs), c.want);
    for (const PixelRun& r : runs) EXPECT_EQ(r.y, 1);
  }
}

TEST(RowSpans, ChangedAreaCoversEveryRunAndStaysInThePicture) {
  const int32_t w = 119, h = 95;
  // Few runs: exactly them. Many: the tiles they touch, cut at the edges.
  const std::vector<PixelRun> few = {{3, 10, 20}, {94, 100, 119}};
  EXPECT_TRUE(
      ChangedArea(few, w, h).xored(QRegion(10, 3, 10, 1) + QRegion(100, 94, 19, 1)).isEmpty());
  std::vector<PixelRun> many;
  for (int32_t y = 0; y < h; y += 7) many.push_back({y, (y * 13) % 100, (y * 13) % 100 + 19});
  const QRegion area = ChangedArea(many, w, h);
  for (const PixelRun& r : many)
    EXPECT_TRUE(area.contains(QRect(r.left, r.y, r.right - r.left, 1)));
  EXPECT_TRUE(area.subtracted(QRegion(0, 0, w, h)).isEmpty());
  // No tile is taken that no run touches.
  for (const QRect& r : area)
    EXPECT_TRUE(std::any_of(many.begin(), many.end(), [&](const PixelRun& run) {
      return r.intersects(QRect(run.left, run.y, run.right - run.left, 1));
    }));
}

TEST(RowSpans, CopyRunsCopiesOnlyTheRunsIntoEitherCanvasFormat) {
  const int32_t w = 37, h = 9;
  QImage picture(w, h, QImage::Format_RGB32);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) picture.setPixel(x, y, qRgb(x * 5, y * 20, 99));
  const std::vector<PixelRun> runs = {{0, 0, 3}, {4, 10, 37}, {8, 36, 37}};
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    SCOPED_TRACE(int(format));
    // A canvas larger than the picture, as a display's surface may be.
    QImage canvas(w + 5, h + 2, format);
    canvas.fill(qRgb(1, 2, 3));
    CopyRuns(runs, picture, canvas);
    for (int32_t y = 0; y < canvas.height(); ++y)
      for (int32_t x = 0; x < canvas.width(); ++x) {
        const bool inRun = std::any_of(runs.begin(), runs.end(), [&](const PixelRun& r) {
          return r.y == y && x >= r.left && x < r.right;
        });
        ASSERT_EQ(canvas.pixel(x, y), inRun ? picture.pixel(x, y) : qRgb(1, 2, 3)) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace saver
