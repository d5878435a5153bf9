#include "slideshow/background.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "base/colour.h"
#include "package/package_reader.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Colour values are 0x00BBGGRR. The channels run different ways (red down,
// green up, blue constant) so that a mixed-up channel shows.
constexpr uint32_t kFrom = 0x008014C8;  // r 200, g 20, b 128
constexpr uint32_t kTo = 0x0080FA0A;    // r 10, g 250, b 128

// Colour step i of n, from the rule with plain floating-point rounding.
QRgb Step(int i, int n) {
  const auto ch = [&](int from, int to) {
    const int d = n == 0 ? -1 : int(std::round(double(i) * (to - from) / n));
    return (from + d) & 0xFF;
  };
  return qRgb(ch(200, 10), ch(20, 250), ch(128, 128));
}

QImage Paint(int style, int w, int h, uint32_t from = kFrom, uint32_t to = kTo) {
  QImage canvas(w, h, QImage::Format_RGB32);
  canvas.fill(Qt::magenta);
  PaintGradient(canvas, style, from, IntRect{0, 0, w, h}, to);
  return canvas;
}

// Where a pixel's centre lies in a convex polygon (either winding).
bool InConvex(double px, double py, const std::vector<QPointF>& poly) {
  int sign = 0;
  for (size_t k = 0; k < poly.size(); ++k) {
    const QPointF a = poly[k], b = poly[(k + 1) % poly.size()];
    const double cross = (b.x() - a.x()) * (py - a.y()) - (b.y() - a.y()) * (px - a.x());
    if (cross == 0) continue;
    const int s = cross > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return sign != 0;
}

int RoundDiv(int a, int b, int d) { return int(std::lround(double(a) * b / d)); }

// The step a pixel should show, worked out for that pixel alone from the
// pattern's description (the painter draws whole shapes instead). The
// number of steps goes to n.
int ExpectedStep(int style, int w, int h, int x, int y, int& n) {
  const double cx = x + 0.5, cy = y + 0.5;
  n = 255;
  int step = 0;
  switch (style) {
    case 0:
    case 2:
      for (int i = 0; i <= 255; ++i)
        if (RoundDiv(i, w, 256) <= x) step = i;
      return step;
    case 1:
      for (int i = 0; i <= 255; ++i)
        if (RoundDiv(i, h, 256) <= y) step = i;
      return step;
    case 3: {
      n = 155;
      double x1 = -w / 4.0, x2 = w + w / 4.0 + 4, y1 = -h / 4.0, y2 = h + h / 4.0 + 4;
      const double dx = (w / 4.0 + w / 2.0) / 155, dy = (h / 4.0 + h / 2.0) / 155;
      for (int i = 0; i <= 155; ++i) {
        x1 += dx, y1 += dy, x2 -= dx, y2 -= dy;
        const double l = int(x1), r = int(x2), t = int(y1), b = int(y2);
        const double rx = std::abs(r - l) / 2, ry = std::abs(b - t) / 2;
        if (rx == 0 || ry == 0) continue;
        const double ex = (cx - (l + r) / 2) / rx, ey = (cy - (t + b) / 2) / ry;
        if (ex * ex + ey * ey <= 1) step = i;
      }
      return step;
    }
    case 4: {
      double x1 = 0, y1 = 0, x2 = w, y2 = h;
      for (int i = 0; i <= 255; ++i) {
        if (int(x1) <= x && x < int(x2) && int(y1) <= y && y < int(y2)) step = i;
        x1 += w / 2.0 / 255, y1 += h / 2.0 / 255, x2 -= w / 2.0 / 255, y2 -= h / 2.0 / 255;
      }
      return step;
    }
    case 5: n = h / 2; return std::min(y, h - y);
    case 6: n = w / 2; return std::min(x, w - x);
    case 7: {
      const QPointF m(w / 2, h / 2);
      for (int i = 0; i <= 255; ++i) {
        const int x1 = RoundDiv(i, w, 255), x2 = RoundDiv(i + 1, w, 255);
        const int y1 = RoundDiv(i, h, 255), y2 = RoundDiv(i + 1, h, 255);
        for (const std::vector<QPointF>& t :
             {std::vector<QPointF>{m, {0.0, double(y1)}, {0.0, double(y2)}},
              std::vector<QPointF>{m, {double(w), double(h - y1)}, {double(w), double(h - y2)}},
              std::vector<QPointF>{m, {double(x1), 0.0}, {double(x2), 0.0}},
              std::vector<QPointF>{m, {double(w - x1), double(h)}, {double(w - x2), double(h)}}})
          if (InConvex(cx, cy, t)) step = i;
      }
      return step;
    }
    case 8:
      for (int i = 0; i <= 255; ++i) {
        const double qx = RoundDiv(i, w / 2, 255), qy = RoundDiv(i, h / 2, 255);
        if (InConvex(cx, cy, {{qx, qy}, {0.0, double(h)}, {w - qx, h - qy}, {double(w), 0.0}}))
          step = i;
      }
      return step;
  }
  return -1;
}

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    int32_t a, b, d, expected;
  } cases[] = {
      {0, 5, 3, 0},
      {1, 1, 2, 1},    // 0.5
      {-1, 1, 2, -1},  // -0.5
      {1, -1, 2, -1},
      {1, 1, -2, -1},
      {-1, 1, -2, 1},
      {2, 5, 4, 3},  // 2.5
      {-2, 5, 4, -3},
      {7, 2, 3, 5},  // 4.67
      {1, 7, 3, 2},  // 2.33
      {-7, 2, 3, -5},
      {3, 768, 256, 9},
      {1, 384, 255, 2},          // 1.506
      {kMax, kMax, kMax, kMax},  // the product needs 62 bits
      {kMin, 1, 1, kMin},
      {5, 3, 0, -1},  // no divisor
      {0, 0, 0, -1},
      {kMax, 2, 1, -1},  // beyond 32 bits
      {kMin, -1, 1, -1},
  };
  for (const auto& k : cases)
    EXPECT_EQ(MulDiv(k.a, k.b, k.d), k.expected) << k.a << " * " << k.b << " / " << k.d;
}

// Every style at a large and a small odd size, sampled over a grid plus the
// corners, edges and centre. Bands, rectangles and rows must match exactly;
// a pixel on a slanted edge may fall one shape either way, and one where
// ellipses barely a pixel apart graze it up to three.
TEST(PaintGradient, EveryStyleFollowsItsColourSteps) {
  const QSize sizes[] = {QSize(1024, 768), QSize(203, 151)};
  for (QSize size : sizes) {
    const int w = size.width(), h = size.height();
    std::vector<QPoint> points = {{0, 0},
                                  {w - 1, 0},
                                  {0, h - 1},
                                  {w - 1, h - 1},
                                  {w / 2, h / 2},
                                  {w / 2, 0},
                                  {0, h / 2},
                                  {w - 1, h / 2},
                                  {w / 2, h - 1},
                                  {w / 4, h / 4},
                                  {w / 2 - 1, h / 2 - 1}};
    for (int y = 0; y < h; y += 23)
      for (int x = 0; x < w; x += 29) points.push_back({x, y});
    for (int style = 0; style <= 8; ++style) {
      const QImage img = Paint(style, w, h);
      const int slack = style == 3 ? 3 : (style == 7 || style == 8) ? 1 : 0;
      for (QPoint pt : points) {
        // Where four fans meet at the centre, neighbouring steps are far apart.
        if (style == 7 && std::abs(pt.x() - w / 2) < 12 && std::abs(pt.y() - h / 2) < 12) continue;
        int n = 0;
        const int step = ExpectedStep(style, w, h, pt.x(), pt.y(), n);
        const QRgb got = img.pixel(pt);
        bool ok = got == Step(step, n);
        for (int d = -slack; d <= slack; ++d)
          if (step + d >= 0 && step + d <= n) ok = ok || got == Step(step + d, n);
        EXPECT_TRUE(ok) << "style " << style << " at " << w << " x " << h << ", pixel (" << pt.x()
                        << ", " << pt.y() << "): step " << step << " of " << n << " is " << std::hex
                        << Step(step, n) << ", got " << got;
      }
    }
  }
}

TEST(PaintGradient, FirstAndLastShapes) {
  // Left-to-right at 1024: band i is columns 4i..4i+3, the last one exactly ColorTo.
  const QImage lr = Paint(0, 1024, 768);
  EXPECT_EQ(lr.pixel(0, 0), Step(0, 255));
  EXPECT_EQ(lr.pixel(3, 767), Step(0, 255));
  EXPECT_EQ(lr.pixel(4, 0), Step(1, 255));
  EXPECT_EQ(lr.pixel(1020, 300), qRgb(10, 250, 128));
  EXPECT_EQ(lr.pixel(1023, 767), qRgb(10, 250, 128));

  // Top-to-bottom at H 768: band i is rows 3i..3i+2.
  const QImage tb = Paint(1, 640, 768);
  for (int i : {0, 1, 100, 254, 255}) {
    EXPECT_EQ(tb.pixel(320, 3 * i), Step(i, 255)) << i;
    EXPECT_EQ(tb.pixel(639, 3 * i + 2), Step(i, 255)) << i;
  }
  EXPECT_EQ(tb.pixel(0, 767), qRgb(10, 250, 128));

  // Rows to the middle at H 600: the top row ColorFrom, the middle ColorTo,
  // the bottom row step 1 of 300.
  const QImage rows = Paint(5, 800, 600);
  EXPECT_EQ(rows.pixel(0, 0), qRgb(200, 20, 128));
  EXPECT_EQ(rows.pixel(799, 300), qRgb(10, 250, 128));
  EXPECT_EQ(rows.pixel(400, 599), Step(1, 300));
  EXPECT_EQ(rows.pixel(400, 1), Step(1, 300));

  // Columns to the middle: the same along x.
  const QImage cols = Paint(6, 800, 600);
  EXPECT_EQ(cols.pixel(0, 599), qRgb(200, 20, 128));
  EXPECT_EQ(cols.pixel(400, 0), qRgb(10, 250, 128));
  EXPECT_EQ(cols.pixel(799, 10), Step(1, 400));

  // Rectangles: the outermost ring is ColorFrom; at (100, 384) of 1024 x 768
  // the last rectangle reaching column 100 is number 50 (its left edge
  // 50 x 2.0078 = 100.4, cut to 100).
  const QImage rects = Paint(4, 1024, 768);
  EXPECT_EQ(rects.pixel(0, 400), Step(0, 255));
  EXPECT_EQ(rects.pixel(1023, 767), Step(0, 255));
  EXPECT_EQ(rects.pixel(100, 384), Step(50, 255));

  // Diagonal: the top-left and bottom-right corners keep ColorFrom, the
  // bottom-left to top-right diagonal comes close to ColorTo.
  const QImage diag = Paint(8, 1024, 768);
  EXPECT_EQ(diag.pixel(0, 0), Step(0, 255));
  EXPECT_EQ(diag.pixel(1023, 767), Step(0, 255));
  for (int x : {100, 900}) {
    const int y = 767 - x * 768 / 1024;
    EXPECT_GE(qGreen(diag.pixel(x, y)), qGreen(Step(250, 255))) << x;
  }

  // Ellipses: the centre shows one of the last, tiny ellipses.
  const QImage ell = Paint(3, 1024, 768);
  EXPECT_GE(qGreen(ell.pixel(512, 384)), qGreen(Step(150, 155)));

  // Fans: down the left edge, up the right, along the top, back along the bottom.
  const QImage fans = Paint(7, 1020, 765);  // 4 x 255 by 3 x 255: shape i spans 4 columns, 3 rows
  const struct {
    QPoint at;
    int step;
  } fanPoints[] = {
      {{0, 1}, 0},
      {{0, 574}, 191},  // down the left edge
      {{1019, 763}, 0},
      {{1019, 190}, 191},  // up the right edge
      {{2, 0}, 0},
      {{765, 0}, 191},  // rightwards along the top
      {{1017, 764}, 0},
      {{254, 764}, 191},  // leftwards along the bottom
      // The last shape of each fan runs past its corner, so the corners
      // where a fan ends show ColorTo.
      {{0, 763}, 255},
      {{1019, 1}, 255},
  };
  for (const auto& f : fanPoints)
    EXPECT_EQ(fans.pixel(f.at), Step(f.step, 255)) << f.at.x() << ", " << f.at.y();
}

TEST(PaintGradient, StylesThatShareAPattern) {
  const QImage zero = Paint(0, 301, 77);
  EXPECT_EQ(Paint(2, 301, 77), zero);
  // Values without a pattern of their own paint as style 0.
  EXPECT_EQ(Paint(9, 301, 77), zero);
  EXPECT_EQ(Paint(-1, 301, 77), zero);
  EXPECT_NE(Paint(1, 301, 77), zero);
}

TEST(PaintGradient, EqualColoursGiveAPlainFill) {
  QImage plain(157, 93, QImage::Format_RGB32);
  plain.fill(qRgb(0x12, 0x34, 0x56));
  for (int style = 0; style <= 8; ++style)
    EXPECT_EQ(Paint(style, 157, 93, 0x00563412, 0x00563412), plain) << "style " << style;
}

TEST(PaintGradient, PaintsOnlyItsAreaAndKeepsTheStepRuleAtTheEdges) {
  QImage canvas(100, 80, QImage::Format_RGB32);
  canvas.fill(Qt::magenta);
  PaintGradient(canvas, 0, kFrom, IntRect{0, 0, 50, 40}, kTo);
  // Narrower than 256 bands: empty bands are skipped, so column 0 is band
  // 2 (0 to MulDiv(3, 50, 256) = 1) and column 49 band 253.
  EXPECT_EQ(canvas.pixel(0, 0), Step(2, 255));
  EXPECT_EQ(canvas.pixel(49, 39), Step(253, 255));
  EXPECT_EQ(canvas.pixel(50, 0), QColor(Qt::magenta).rgb());
  EXPECT_EQ(canvas.pixel(0, 40), QColor(Qt::magenta).rgb());

  // One row high: the middle-out rows have 0 steps, and a zero divisor
  // makes every channel one less, kept to 8 bits.
  const QImage row = Paint(5, 8, 1, 0x00000000, 0x00FFFFFF);
  EXPECT_EQ(row.pixel(3, 0), qRgb(255, 255, 255));
}

// A 2 x 2 picture in four colours, scaled up by whole factors elsewhere.
QImage Quad(int w, int h) {
  QImage p(w, h, QImage::Format_RGB32);
  const QRgb c[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.setPixel(x, y, c[(y * 2 / h) * 2 + x * 2 / w]);
  return p;
}

TEST(BackgroundPicture, TileFitAndCentre) {
  const QRgb grey = qRgb(90, 90, 90);
  const auto place = [&](int mode, const QImage& pic) {
    QImage canvas(100, 80, QImage::Format_RGB32);
    canvas.fill(grey);
    PlaceBackgroundPicture(canvas, 100, 80, mode, pic);
    return canvas;
  };

  // Tiles from the top-left corner, the last ones cut by the edges.
  const QImage pic = Quad(30, 20);
  const QImage tiled = place(0, pic);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(tiled.pixel(x, y), pic.pixel(x % 30, y % 20)) << x << ", " << y;

  // Centred at natural size: (100 - 30) / 2, (80 - 20) / 2.
  const QImage centred = place(2, pic);
  EXPECT_EQ(centred.pixel(35, 30), pic.pixel(0, 0));
  EXPECT_EQ(centred.pixel(64, 49), pic.pixel(29, 19));
  EXPECT_EQ(centred.pixel(34, 30), grey);
  EXPECT_EQ(centred.pixel(65, 49), grey);
  EXPECT_EQ(centred.pixel(35, 50), grey);

  // Fit: 50 x 20 becomes 100 x 40 at top 20; each quarter is 50 x 20.
  const QImage fitted = place(1, Quad(50, 20));
  EXPECT_EQ(fitted.pixel(50, 19), grey);
  EXPECT_EQ(fitted.pixel(50, 60), grey);
  EXPECT_EQ(fitted.pixel(25, 30), qRgb(255, 0, 0));
  EXPECT_EQ(fitted.pixel(75, 30), qRgb(0, 255, 0));
  EXPECT_EQ(fitted.pixel(25, 50), qRgb(0, 0, 255));
  EXPECT_EQ(fitted.pixel(75, 50), qRgb(255, 255, 0));

  // Centring one pixel too wide draws unscaled at x 0, losing the last
  // column; two pixels too wide is fitted instead.
  const QImage wide1 = Quad(101, 20);
  const QImage oneOver = place(5, wide1);
  EXPECT_EQ(oneOver.pixel(99, 30), wide1.pixel(99, 0));
  EXPECT_EQ(oneOver.pixel(0, 29), grey);
  // 102 x 40 fits as 100 x 39 at top 20; unscaled it would reach row 59.
  const QImage twoOver = place(5, Quad(102, 40));
  EXPECT_EQ(twoOver.pixel(50, 19), grey);
  EXPECT_EQ(twoOver.pixel(10, 25), qRgb(255, 0, 0));
  EXPECT_EQ(twoOver.pixel(90, 55), qRgb(255, 255, 0));
  EXPECT_EQ(twoOver.pixel(50, 59), grey);
}

// Hands out the scripted values in turn.
RandomBelow Scripted(std::vector<int32_t> values, std::vector<int32_t>* ranges) {
  auto next = std::make_shared<size_t>(0);
  return [values, ranges, next](int32_t n) {
    ranges->push_back(n);
    return *next < values.size() ? values[(*next)++] : 0;
  };
}

TEST(Background, RandomChoicesAtStart) {
  PackageHeader h;
  h.backgroundColor = 0x00010203;
  h.backgroundColor2 = 0x00040506;
  h.gradientStyle = 0;
  std::vector<int32_t> ranges;
  // Nothing random: the window takes backgroundColor, nothing is drawn.
  EXPECT_EQ(ChooseStartBackground(h, Scripted({}, &ranges)), 0x00010203u);
  EXPECT_TRUE(ranges.empty());

  h.randomColors = true;
  h.randomGradient = true;
  const uint32_t window = ChooseStartBackground(h,
                                                Scripted({0x11, 0x22, 0x33, 1, 2, 3, 0}, &ranges));
  EXPECT_EQ(window, 0x00332211u);  // red, green, blue in that order
  EXPECT_EQ(h.backgroundColor, 0x00332211u);
  EXPECT_EQ(h.backgroundColor2, 0x00030201u);
  EXPECT_EQ(h.gradientStyle, 1);  // never style 0
  EXPECT_EQ(ranges, (std::vector<int32_t>{256, 256, 256, 256, 256, 256, 8}));
}

TEST(Background, BitmapFromGradientOrDesktopWithThePictureOnTop) {
  PackageHeader h;
  h.backgroundColor = kFrom;
  h.backgroundColor2 = kTo;
  h.gradientStyle = 1;
  h.backgroundPictureMode = 2;
  const QImage pic = Quad(20, 10);

  QImage bitmap(100, 80, QImage::Format_RGB32);
  PaintBackgroundBitmap(bitmap, h, QImage(), pic);
  QImage expected = Paint(1, 100, 80);
  {
    QPainter p(&expected);
    p.drawImage(40, 35, pic);
  }
  EXPECT_EQ(bitmap, expected);

  // The desktop copy instead of the gradient; where it ends, the window colour.
  h.useDesktopBackground = true;
  QImage desktop(60, 80, QImage::Format_RGB32);
  desktop.fill(qRgb(1, 2, 3));
  PaintBackgroundBitmap(bitmap, h, desktop, pic);
  EXPECT_EQ(bitmap.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(bitmap.pixel(59, 79), qRgb(1, 2, 3));
  EXPECT_EQ(bitmap.pixel(60, 0), qRgb(200, 20, 128));
  EXPECT_EQ(bitmap.pixel(40, 35), pic.pixel(0, 0));
}

// A plain background is held as its colour alone, so it must paint as
// exactly that colour all over; anything that could put another pixel on it
// makes it a picture again.
TEST(Background, PlainOnlyWhenItPaintsAsItsColourAllOver) {
  QImage desktop(30, 20, QImage::Format_RGB32);
  desktop.fill(qRgb(1, 2, 3));
  const QImage pic = Quad(20, 10);
  const struct {
    const char* name;
    uint32_t from, to;
    int style;
    bool desktop, picture, perItem, plain;
  } cases[] = {
      {"equal colours", 0x00563412, 0x00563412, 3, false, false, false, true},
      {"black by default", 0, 0, 0, false, false, false, true},
      {"system colours", 0x80000005, 0x80000005, 7, false, false, false, true},
      {"a gradient", kFrom, kTo, 1, false, false, false, false},
      {"the desktop", 0, 0, 0, true, false, false, false},
      {"a picture on it", 0, 0, 0, false, true, false, false},
      {"repainted per item", 0, 0, 0, false, false, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    PackageHeader h;
    h.backgroundColor = k.from;
    h.backgroundColor2 = k.to;
    h.gradientStyle = k.style;
    h.useDesktopBackground = k.desktop;
    h.repaintBackgroundPerItem = k.perItem;
    const QImage picture = k.picture ? pic : QImage();
    EXPECT_EQ(PlainBackground(h, picture), k.plain);
    if (!k.plain) continue;
    QImage bitmap(100, 80, QImage::Format_RGB32);
    PaintBackgroundBitmap(bitmap, h, desktop, picture);
    QImage colour(100, 80, QImage::Format_RGB32);
    colour.fill(ColorFromRef(h.backgroundColor));
    EXPECT_EQ(bitmap, colour);
  }
}

TEST(Background, RepaintBeforeEachItemOnlyWhenAsked) {
  const struct {
    const char* name;
    bool repaint, desktop, randomColors, randomGradient;
    std::vector<int32_t> draws;
    bool repainted;
    uint32_t colour1, colour2;
    int32_t style;
  } cases[] = {
      {"not asked", false, false, true, true, {}, false, kFrom, kTo, 4},
      {"desktop background", true, true, true, true, {}, false, kFrom, kTo, 4},
      {"same colours and style", true, false, false, false, {}, true, kFrom, kTo, 4},
      {"random colours",
       true,
       false,
       true,
       false,
       {9, 8, 7, 6, 5, 4},
       true,
       0x00070809,
       0x00040506,
       4},
      {"random style", true, false, false, true, {7}, true, kFrom, kTo, 8},
  };
  for (const auto& k : cases) {
    PackageHeader h;
    h.backgroundColor = kFrom;
    h.backgroundColor2 = kTo;
    h.gradientStyle = 4;
    h.repaintBackgroundPerItem = k.repaint;
    h.useDesktopBackground = k.desktop;
    h.randomColors = k.randomColors;
    h.randomGradient = k.randomGradient;
    h.backgroundPictureMode = 0;
    QImage bitmap(64, 48, QImage::Format_RGB32);
    bitmap.fill(Qt::magenta);
    const QImage before = bitmap;
    std::vector<int32_t> ranges;
    const QImage pic = Quad(10, 10);
    EXPECT_EQ(RepaintBackgroundForItem(bitmap, h, pic, Scripted(k.draws, &ranges)), k.repainted)
        << k.name;
    EXPECT_EQ(ranges.size(), k.draws.size()) << k.name;
    EXPECT_EQ(h.backgroundColor, k.colour1) << k.name;
    EXPECT_EQ(h.backgroundColor2, k.colour2) << k.name;
    EXPECT_EQ(h.gradientStyle, k.style) << k.name;
    if (!k.repainted) {
      EXPECT_EQ(bitmap, before) << k.name;
      continue;
    }
    // The picture is tiled over the whole of it again.
    QImage expected = Paint(k.style, 64, 48, k.colour1, k.colour2);
    PlaceBackgroundPicture(expected, 64, 48, 0, pic);
    EXPECT_EQ(bitmap, expected) << k.name;
    EXPECT_EQ(bitmap.pixel(63, 47), pic.pixel(3, 7)) << k.name;
  }
}

TEST(Background, PictureUnpackedFromTheProgramFile) {
  QImage png(7, 5, QImage::Format_RGB32);
  png.fill(qRgb(10, 20, 30));
  png.setPixel(6, 4, qRgb(200, 100, 50));
  const Bytes bytes = test::PngBytes(png);
  ASSERT_FALSE(bytes.empty());

  const struct {
    const char* name;
    Bytes background;
    bool loads;
  } cases[] = {
      {"png", bytes, true},
      {"none", {}, false},
      {"not a picture", Bytes(40, 0x5A), false},
  };
  for (const auto& k : cases) {
    test::TempDir dir;
    PackageContent c;
    c.header.backgroundExt = ".png";
    c.logo = Bytes(33, 1);  // the section before it must be skipped
    c.background = k.background;
    const std::string file = dir.File("show.scr");
    test::WritePackagedFile(file, c);
    Package p;
    ASSERT_TRUE(ReadPackageFile(file, p, true)) << k.name;
    const QImage got = LoadBackgroundPicture(file, p);
    EXPECT_EQ(!got.isNull(), k.loads) << k.name;
    if (k.loads) {
      EXPECT_EQ(got.size(), QSize(7, 5));
      EXPECT_EQ(got.pixel(6, 4), qRgb(200, 100, 50));
    }
  }
}

}  // namespace
}  // namespace saver
