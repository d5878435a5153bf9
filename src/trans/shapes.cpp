#include "trans/shapes.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "base/pixel_math.h"

namespace saver {
namespace {

// A rectangle whose corners are quarter-ellipses of ew x eh; an ellipse when
// the corner ellipse is at least the rectangle's size. Reversed corners are
// swapped and a corner ellipse larger than the rectangle is cut to it.
QRegion RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int32_t w = r - l, h = b - t;
  if (w <= 0 || h <= 0) return {};
  ew = std::min(std::abs(ew), w);
  eh = std::min(std::abs(eh), h);
  if (ew >= w && eh >= h) return QRegion(l, t, w, h, QRegion::Ellipse);
  if (ew < 2 || eh < 2) return QRegion(l, t, w, h);
  QRegion region(l + ew / 2, t, w - 2 * (ew / 2), h);
  region += QRegion(l, t + eh / 2, w, h - 2 * (eh / 2));
  region += QRegion(l, t, ew, eh, QRegion::Ellipse);
  region += QRegion(r - ew, t, ew, eh, QRegion::Ellipse);
  region += QRegion(l, b - eh, ew, eh, QRegion::Ellipse);
  region += QRegion(r - ew, b - eh, ew, eh, QRegion::Ellipse);
  return region;
}

// Shape effects start from the old picture in the work picture.
void StartWork(PaintTarget& target) {
  QPainter p(&target.WorkPicture());
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, target.OldPicture());
}

// The tiles of a grid that `clip` touches, as runs along each row of tiles:
// what a display updates for a ragged reveal, in a bounded number of
// rectangles (a ring or scattered cells would otherwise give one or two per
// pixel row) and with little area beyond the revealed pixels.
QRegion TilesTouched(const QRegion& clip, const QRect& bounds) {
  constexpr int32_t kTile = 16;
  if (bounds.isEmpty()) return {};
  if (clip.rectCount() <= 8) return clip & bounds;
  const int32_t x0 = bounds.left() / kTile, y0 = bounds.top() / kTile;
  const int32_t cols = bounds.right() / kTile - x0 + 1, rows = bounds.bottom() / kTile - y0 + 1;
  std::vector<uint8_t> touched(size_t(cols) * size_t(rows), 0);
  for (const QRect& r : clip) {
    const QRect c = r & bounds;
    if (c.isEmpty()) continue;
    for (int32_t ty = c.top() / kTile - y0; ty <= c.bottom() / kTile - y0; ++ty)
      std::fill_n(touched.begin() + ptrdiff_t(ty) * cols + (c.left() / kTile - x0),
                  c.right() / kTile - c.left() / kTile + 1, uint8_t(1));
  }
  // Rows of tiles in order, runs left to right: the banded order setRects takes.
  std::vector<QRect> runs;
  for (int32_t ty = 0; ty < rows; ++ty) {
    const uint8_t* row = touched.data() + size_t(ty) * size_t(cols);
    for (int32_t tx = 0; tx < cols;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      const int32_t from = tx;
      while (tx < cols && row[tx]) ++tx;
      runs.push_back(QRect(QPoint((x0 + from) * kTile, (y0 + ty) * kTile),
                           QPoint((x0 + tx) * kTile - 1, (y0 + ty + 1) * kTile - 1)));
    }
  }
  QRegion tiles;
  tiles.setRects(runs.data(), int(runs.size()));
  return tiles & bounds;
}

// Copies the new picture through `region` (limited to the picture) onto the
// frame; what was revealed stays. shown: what the previous frame copied,
// which the canvas has already, so only the rest changes.
void RevealAndPaint(PaintTarget& target, const QRegion& region, const QRegion& shown = {}) {
  const QRegion clip = shown.isEmpty() ? region : region.subtracted(shown);
  const int32_t w = target.PictureWidth, h = target.PictureHeight;
  // Cells on the far edges lie partly outside.
  const QRect bounds = clip.boundingRect() & QRect(0, 0, w, h);
  const QImage& picture = target.NewPicture();
  target.Compose({0, 0, w, h}, TilesTouched(clip, bounds), [&](QImage& canvas) {
    if (clip.isEmpty() || bounds.isEmpty()) return;
    QPainter p(&canvas);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setClipRegion(clip);
    p.drawImage(bounds, picture, bounds);
  });
}

// The region of frame i of effects 71 to 76.
QRegion EllipseRegion(int member, int32_t i, int32_t w, int32_t h, int32_t n) {
  const int32_t w2 = w / 2, h2 = h / 2;
  const int32_t cw = Ceil(double(w) / n), ch = Ceil(double(h) / n);
  const QRegion picture(0, 0, w, h);
  // Corner ellipses of the second phase, which flatten to a rectangle.
  const auto flat = [&](int32_t size) {
    return std::max(0, size - Ceil((i - 0.9 * n) * (double(size) / n) * 2));
  };
  if (member == 2) {
    const int32_t l = RoundEven(n / 1.5 - i);
    return RoundRect(w2 - l * cw, h2 - l * ch, w2 + l * cw, h2 + l * ch, w, h).xored(picture);
  }
  if (i == 0) return {};
  switch (member) {
    case 1: return RoundRect(w2 - i * cw, h2 - i * ch, w2 + i * cw, h2 + i * ch, w, h) & picture;
    case 3:
      if (i * cw <= w) return RoundRect(-i * cw, 0, i * cw, h + 1, w, h) & picture;
      return RoundRect(-w, 0, w, h + 1, flat(w), flat(h)) & picture;
    case 4:
      if (i * cw <= w) return RoundRect(w - i * cw, 0, w + i * cw, h + 1, w, h) & picture;
      return RoundRect(0, 0, 2 * w, h + 1, flat(w), flat(h)) & picture;
    case 5: {
      const int32_t h1 = h + 1, ch1 = Ceil(double(h1) / n);
      const QRegion taller(0, 0, w, h1);
      if (i * ch1 <= h1) return RoundRect(0, -i * ch1, w + 1, i * ch1, w, h1) & taller;
      return RoundRect(0, -h1, w + 1, h1, flat(w), flat(h1)) & taller;
    }
    case 6:
      // The width decides the phase here too.
      if (i * cw <= w)
        return RoundRect(0, h - std::min(h, i * ch), w + 1, h + i * ch, w, h) & picture;
      return RoundRect(0, 0, w + 1, 2 * h, flat(w), flat(h)) & picture;
  }
  return {};
}

QRegion Tri(QPoint p, QPoint q, QPoint s) { return QRegion(QPolygon({p, q, s}), Qt::WindingFill); }

// The region of frame i of effects 77 to 95 (87 apart).
QRegion SweepRegion(int member, int32_t i, int32_t w, int32_t h, int32_t n) {
  const int32_t w2 = w / 2, h2 = h / 2;
  const QPoint mid(w2, h2);
  const int32_t a = Ceil(double(w) * i / n), b = Ceil(double(h) * i / n);
  const int32_t a2 = Ceil(2.0 * w * i / n), b2 = Ceil(2.0 * h * i / n);
  const auto t = [&](int32_t k) { return Ceil(k * double(w + h) / n); };
  const double quarter = n / 4.0, half = n / 2.0, threeQuarters = 3.0 * n / 4.0;
  switch (member + 76) {
    case 77: return Tri({0, 0}, {0, b2}, {a2, 0});
    case 78: return Tri({w, 0}, {w, b2}, {w - a2, 0});
    case 79: return Tri({w, h}, {w, h - b2}, {w - a2, h});
    case 80: return Tri({0, h}, {0, h - b2}, {a2, h});
    case 81:
      return Tri({0, 0}, mid, {a, 0}) + Tri({0, h}, mid, {0, h - b}) +
             Tri({w, h}, mid, {w - a, h}) + Tri({w, 0}, mid, {w, b});
    case 82:
      return Tri({w, 0}, mid, {w - a, 0}) + Tri({0, 0}, mid, {0, b}) + Tri({0, h}, mid, {a, h}) +
             Tri({w, h}, mid, {w, h - b});
    case 83:
      if (i <= quarter) return Tri({0, 0}, mid, {Ceil(4.0 * w * i / n), 0});
      if (i <= half) return Tri({w, 0}, mid, {w, Ceil(h * (i - quarter) * 4 / n)});
      if (i <= threeQuarters) return Tri({w, h}, mid, {w - Ceil(w * (i - half) * 4 / n), h});
      return Tri({0, h}, mid, {0, h - Ceil(h * (i - threeQuarters) * 4 / n)});
    case 84:
      if (i <= quarter) return Tri({0, 0}, mid, {0, Ceil(4.0 * h * i / n)});
      if (i <= half) return Tri({0, h}, mid, {Ceil(w * (i - quarter) * 4 / n), h});
      if (i <= threeQuarters) return Tri({w, h}, mid, {w, h - Ceil(h * (i - half) * 4 / n)});
      return Tri({w, 0}, mid, {w - Ceil(w * (i - threeQuarters) * 4 / n), 0});
    case 85: {
      // Both outer points use W2 as their vertical centre too.
      const double r = double(i) / n, turn = i + std::numbers::pi / 2;
      return Tri(mid, {w2 + RoundEven(std::cos(i) * h * r), w2 + RoundEven(std::sin(i) * w * r)},
                 {w2 + RoundEven(std::cos(turn) * h * r), w2 + RoundEven(std::sin(turn) * w * r)});
    }
    case 86: return Tri({0, 0}, {0, h}, {a, h - b}) + Tri({w, h}, {w, 0}, {w - a, b});
    case 88:
      if (t(i) <= w) return Tri({0, 0}, {0, h}, {t(i), 0});
      if (t(i - 1) <= w) return Tri({0, 0}, {0, h}, {w, 0});
      return Tri({w, 0}, {0, h}, {w, t(i) - w});
    case 89:
      if (t(i) <= h) return Tri({w, h}, {0, h}, {w, h - t(i)});
      if (t(i - 1) <= h) return Tri({0, h}, {w, h}, {w, 0});
      return Tri({w, 0}, {0, h}, {w - (t(i) - h), 0});
    case 90:
      if (t(i) <= w) return Tri({w, h}, {w, 0}, {w - t(i), h});
      if (t(i - 1) <= w) return Tri({w, h}, {w, 0}, {0, h});
      return Tri({0, h}, {w, 0}, {0, h - (t(i) - w)});
    case 91:
      if (t(i) <= h) return Tri({0, 0}, {w, 0}, {0, t(i)});
      if (t(i - 1) <= h) return Tri({w, 0}, {0, 0}, {0, h});
      return Tri({0, h}, {w, 0}, {t(i) - h, h});
    case 92:
      return Tri({0, 0}, {0, b}, {a, 0}) + Tri({w, 0}, {w, b}, {w - a, 0}) +
             Tri({w, h}, {w, h - b}, {w - a, h}) + Tri({0, h}, {0, h - b}, {a, h});
    case 93:
      return Tri(mid, {w2, h2 - b}, {w2 - a, h2}) + Tri(mid, {w2, h2 - b}, {w2 + a, h2}) +
             Tri(mid, {w2, h2 + b}, {w2 + a, h2}) + Tri(mid, {w2, h2 + b}, {w2 - a, h2});
    case 94: return Tri({0, 0}, {0, b}, {a, 0}) + Tri({w, h}, {w, h - b}, {w - a, h});
    case 95: return Tri({w, 0}, {w, b}, {w - a, 0}) + Tri({0, h}, {0, h - b}, {a, h});
  }
  return {};
}

// Effect 87: 49 small triangles at the corners of a 6 x 6 grid.
QRegion TrianglesRegion(int32_t i, int32_t k, int32_t w, int32_t h) {
  const int32_t a = Ceil(double(w) * i / k / 3), b = Ceil(double(h) * i / k / 3);
  QRegion region = Tri({0, 0}, {0, b}, {a, 0});
  for (int32_t gy = 0; gy <= 6; ++gy)
    for (int32_t gx = 0; gx <= 6; ++gx) {
      const int32_t x = w * gx / 6, y = h * gy / 6;
      region += Tri({x, y}, {x, y + b}, {x + a, y});
    }
  return region;
}

// Swaps each entry, first to last, with one drawn from the whole list.
template <typename T>
void Shuffle(std::vector<T>& list, PaintTarget& target) {
  const auto size = int32_t(list.size());
  for (int32_t k = 0; k < size; ++k) std::swap(list[size_t(k)], list[size_t(target.Random(size))]);
}

}  // namespace

void RunLineDrop(PaintTarget& target, int member) {
  const int32_t w = target.PictureWidth, h = target.PictureHeight, n = target.FrameCount;
  if (n < 1 || member < 1 || member > 4) return;
  const double dw = double(w) / n, dh = double(h) / n;
  const int32_t cw = Ceil(dw), ch = Ceil(dh);
  TFold fold;
  switch (member) {
    case 1: fold.Init(0, 0, cw, h, n, dw, 0, w, h); break;
    case 2: fold.Init(w, 0, -cw, h, n, -dw, 0, w, h); break;
    case 3: fold.Init(0, 0, w, ch, n, 0, dh, w, h); break;
    case 4: fold.Init(0, h, w, -ch, n, 0, -dh, w, h); break;
  }
  for (;;) {
    target.StartFrame();
    // The last strip is left to the caller's final paint.
    if (!fold.Step() || target.StopRequested()) break;
    fold.PaintStep(target);
    const int32_t x = RoundEven(fold.X), y = RoundEven(fold.Y);
    IntRect line, over;
    switch (member) {
      case 1:
        line = {x, 0, x + 1, h};
        over = {x, 0, w, h};
        break;
      case 2:
        line = {x, 0, x + 1, h};
        over = {0, 0, x, h};
        break;
      case 3:
        line = {0, y, w, y + 1};
        over = {0, y, w, h};
        break;
      case 4:
        line = {0, y, w, y + 1};
        over = {0, 0, w, y};
        break;
    }
    // The line just ahead of the wipe is stretched over what is not yet
    // wiped.
    target.Paint(PaintTarget::From::New, line, over);
    target.WaitFrame();
  }
}

void RunBoxOut(PaintTarget& target, int /*member*/) {
  const int32_t w = target.PictureWidth, h = target.PictureHeight, n = target.FrameCount;
  if (n < 1 || w < 1) return;
  const int32_t w2 = w / 2, h2 = h / 2;
  const int32_t d = std::max(1, w / n);
  const double ratio = double(h) / w;
  for (int32_t f = d; f < w2 + d && !target.StopRequested(); f += d) {
    target.StartFrame();
    const int32_t g = RoundEven(f * ratio);
    // The last box can reach a few pixels past the picture; the part
    // outside has nothing to copy.
    const IntRect r = ClipToSize({w2 - f, h2 - g, w2 + f, h2 + g}, w, h);
    target.Paint(PaintTarget::From::New, r, r);
    if (f + d >= w2 + d) break;
    target.WaitFrame();
  }
}

void RunBoxIn(PaintTarget& target, int /*member*/) {
  const int32_t w = target.PictureWidth, h = target.PictureHeight, n = target.FrameCount;
  if (n < 1 || w < 1) return;
  const int32_t w2 = w / 2, h2 = h / 2;
  const int32_t d = std::max(1, w / n);
  const double ratio = double(h) / w;
  // The box only shrinks: what changes is the last frame's box.
  QRect before(0, 0, w, h);
  for (int32_t f = w2; f > 0 && !target.StopRequested(); f -= d) {
    target.StartFrame();
    const int32_t g = RoundEven(f * ratio);
    const QRect box = QRect(w2 - f, h2 - g, 2 * f, 2 * g) & QRect(0, 0, w, h);
    target.Compose({0, 0, w, h}, QRegion(before), [&](QImage& canvas) {
      QPainter p(&canvas);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(before, target.NewPicture(), before);
      p.drawImage(box, target.OldPicture(), box);
    });
    before = box;
    if (f - d <= 0) break;
    target.WaitFrame();
  }
}

void RunEllipse(PaintTarget& target, int member) {
  const int32_t w = target.PictureWidth, h = target.PictureHeight, n = target.FrameCount;
  if (n < 1 || member < 1 || member > 6) return;
  const double last = member <= 2 ? n / 1.5 : 1.5 * n;
  StartWork(target);
  QRegion shown;
  for (int32_t i = 0; !target.StopRequested(); ++i) {
    target.StartFrame();
    QRegion region = EllipseRegion(member, i, w, h, n);
    RevealAndPaint(target, region, shown);
    shown = std::move(region);
    if (i > last) break;
    target.WaitFrame();
  }
}

void RunPolygonSweep(PaintTarget& target, int member) {
  const int32_t w = target.PictureWidth, h = target.PictureHeight, n = target.FrameCount;
  if (n < 1 || member < 1 || member > 19) return;
  const bool triangles = member + 76 == 87;
  const int32_t k = Ceil(n / 2.0);
  StartWork(target);
  QRegion shown;
  for (int32_t i = 0; !target.StopRequested(); ++i) {
    target.StartFrame();
    QRegion region;
    if (triangles) {
      // Past K the legs jump to their final size and the frame is the last.
      if (i > k) i = n + 1;
      region = TrianglesRegion(i, k, w, h);
    } else {
      region = SweepRegion(member, i, w, h, n);
    }
    RevealAndPaint(target, region, shown);
    shown = std::move(region);
    if (triangles ? i > n : i >= n) break;
    target.WaitFrame();
  }
}

void RunRandomShapes(PaintTarget& target, int member) {
  const int32_t w = target.PictureWidth, h = target.PictureHeight, n = target.FrameCount;
  if (n < 1 || member < 1 || member > 5) return;
  const bool bands = member <= 2;
  // Pictures too small for one band or cell still get one.
  int32_t d = 10;
  switch (member) {
    case 1: d = std::min(n, h); break;
    case 2: d = std::min(n, w); break;
    case 3: d = std::min(n, h / 4); break;
    case 4: d = std::min(n, h / 8); break;
  }
  d = std::max(1, d);
  const int32_t perFrame = bands || member == 5 ? 1 : std::max(1, (d / 4) * 4);
  std::vector<std::pair<int32_t, int32_t>> list;  // (x, y); bands use x only
  if (bands) {
    for (int32_t e = 0; e < d; ++e) list.emplace_back(e, 0);
  } else {
    for (int32_t y = 0; y <= d; ++y)
      for (int32_t x = 0; x <= d; ++x) list.emplace_back(x, y);
  }
  Shuffle(list, target);
  // A guard against a list that never empties; it never cuts the 121 cells
  // of 100 short.
  const int64_t limit = std::max<int64_t>(int64_t(n) * n * n, int64_t(list.size()));
  StartWork(target);
  for (int64_t i = 0; i < limit && !target.StopRequested(); ++i) {
    target.StartFrame();
    QRegion region;
    for (int32_t k = 0; k < perFrame && !list.empty(); ++k) {
      const auto [x, y] = list.back();
      list.pop_back();
      switch (member) {
        case 1: region += QRegion(0, h * x / d, w, h * (x + 1) / d - h * x / d); break;
        case 2: region += QRegion(w * x / d, 0, w * (x + 1) / d - w * x / d, h); break;
        case 3:
          region += QRegion(QRect(QPoint(w * x / d, h * y / d),
                                  QPoint(w * (x + 1) / d - 1, h * (y + 1) / d - 1)));
          break;
        default:
          // An ellipse two cells wide centred on the grid point.
          region += QRegion(QRect(QPoint(w * (x - 1) / d, h * (y - 1) / d),
                                  QPoint(w * (x + 1) / d - 1, h * (y + 1) / d - 1)),
                            QRegion::Ellipse);
          break;
      }
    }
    RevealAndPaint(target, region);
    if (list.empty()) break;
    target.WaitFrame();
  }
}

void RunSweepInOut(PaintTarget& target, int member) {
  const int32_t w = target.PictureWidth, h = target.PictureHeight, n = target.FrameCount;
  if (n < 1 || member < 1 || member > 2) return;
  const bool out = member == 1;
  const int32_t bw = Ceil(w / 8.0), bh = Ceil(h / 8.0);
  // The height sets the speed in both directions.
  const int32_t s = Ceil(h / (n / 4.0));
  int32_t x = 0, y = 0, minX = -1, minY = -1, maxX = w - bw + 1, maxY = h - bh + 1;
  if (out) {
    x = minX = w / 2 - bw;
    y = minY = h / 2 - bh;
    maxX = w / 2;
    maxY = h / 2;
  }
  // The bounds grow (inside out) or shrink (outside in) by a block per turn.
  const int32_t grow = out ? 1 : -1;
  int32_t dx = s, dy = 0;
  for (int32_t frame = 1; !target.StopRequested(); ++frame) {
    target.StartFrame();
    const IntRect block = ClipToSize({x, y, x + bw, y + bh}, w, h);
    target.Paint(PaintTarget::From::New, block, block);
    x += dx;
    y += dy;
    if (dx > 0 && x >= maxX) {
      minY -= grow * bh;
      dy = dx;
      dx = 0;
      x = maxX;
    } else if (dy > 0 && y >= maxY) {
      maxX += grow * bw;
      dx = -dy;
      dy = 0;
      y = maxY;
    } else if (dx < 0 && x <= minX) {
      maxY += grow * bh;
      dy = dx;
      dx = 0;
      x = minX;
    } else if (dy < 0 && y <= minY) {
      minX -= grow * bw;
      dx = -dy;
      dy = 0;
      y = minY;
    }
    const bool done = out ? x <= 0 && y <= 0 : maxX < minX || maxY < minY;
    if (done || frame >= 4 * n + 1) break;
    target.WaitFrame();
  }
}

}  // namespace saver
