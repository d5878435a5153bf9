#include "trans/shapes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/pixel_math.h"
#include "trans/row_spans.h"
#include "trans/shape_geometry.h"

namespace saver {
namespace {

// Shape effects start from the old picture in the work picture. Composed
// on the surface they need none: a frame of memory left untouched.
void StartWork(PaintTarget& target) {
  if (!target.ComposesOnWork()) return;
  QPainter p(&target.WorkPicture());
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, target.OldPicture());
}

// Copies the new picture through `shape` onto the frame; what was revealed
// stays. shown: the shape the previous frame copied, which the canvas has
// already, so only the rest changes. runs: scratch kept between frames.
void RevealAndPaint(PaintTarget& target, RowSpans& shape, RowSpans* shown,
                    std::vector<PixelRun>& runs) {
  NewlyCovered(shape, shown, runs);
  const int32_t w = target.PictureWidth, h = target.PictureHeight;
  const QImage& picture = target.NewPicture();
  target.Compose({0, 0, w, h}, ChangedArea(runs, w, h),
                 [&](QImage& canvas) { CopyRuns(runs, picture, canvas); });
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
  RowSpans shape, shown;
  shown.Reset(w, h);
  std::vector<PixelRun> runs;
  for (int32_t i = 0; !target.StopRequested(); ++i) {
    target.StartFrame();
    shape.Reset(w, h);
    shape::EllipseFrame(shape, member, i, w, h, n);
    RevealAndPaint(target, shape, &shown, runs);
    std::swap(shape, shown);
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
  RowSpans shape, shown;
  shown.Reset(w, h);
  std::vector<PixelRun> runs;
  for (int32_t i = 0; !target.StopRequested(); ++i) {
    target.StartFrame();
    shape.Reset(w, h);
    if (triangles) {
      // Past K the legs jump to their final size and the frame is the last.
      if (i > k) i = n + 1;
      shape::TrianglesFrame(shape, i, k, w, h);
    } else {
      shape::SweepFrame(shape, member, i, w, h, n);
    }
    RevealAndPaint(target, shape, &shown, runs);
    std::swap(shape, shown);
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
  // Each frame copies its whole shape: where an ellipse overlaps earlier
  // ones, the canvas has the new picture already and keeps it.
  RowSpans shape;
  std::vector<PixelRun> runs;
  for (int64_t i = 0; i < limit && !target.StopRequested(); ++i) {
    target.StartFrame();
    shape.Reset(w, h);
    for (int32_t k = 0; k < perFrame && !list.empty(); ++k) {
      const auto [x, y] = list.back();
      list.pop_back();
      shape::RandomCell(shape, member, x, y, d, w, h);
    }
    RevealAndPaint(target, shape, nullptr, runs);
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
