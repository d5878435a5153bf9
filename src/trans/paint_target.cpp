/*
 * Fits rectangle pairs to the picture before painting, and works out the moving rectangle of a
 * fold step by step. Paint clips source and target together, so that the part left is drawn at the
 * same scale, and passes them to PaintClipped. TFold is set up by Init and moved by Step, which
 * leaves its result in RevealRect and PaintRect.
 */
#include "trans/paint_target.h"

#include <algorithm>
#include <cmath>

namespace saver {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(double v) { return int32_t(std::nearbyint(v)); }

std::pair<IntRect, IntRect> ClipToPicture(const IntRect& source, const IntRect& target,
                                          int32_t width, int32_t height) {
  if (source.empty() || target.empty()) return {source, target};
  const IntRect bounds{0, 0, width, height};
  auto inside = [&](const IntRect& r) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
  };
  if (inside(source) && inside(target)) return {source, target};
  // One axis at a time: a target edge moves by d, the source edge by d
  // times the scale of that axis; then the same from the source's side.
  auto clipAxis = [](int32_t& s0, int32_t& s1, int32_t& t0, int32_t& t1, int32_t limit) {
    // Taken once, before any edge moves, so rounding one edge does not alter the scale used for
    // the next. Source 0..100 onto target -50..150 with limit 100 has scale 0.5: the target is cut
    // to 0..100, and the source loses 25 at each end and becomes 25..75.
    const double scale = double(s1 - s0) / double(t1 - t0);
    if (t0 < 0) {
      s0 += RoundEven(-t0 * scale);
      t0 = 0;
    }
    if (t1 > limit) {
      s1 -= RoundEven((t1 - limit) * scale);
      t1 = limit;
    }
    if (s0 < 0) {
      t0 += RoundEven(-s0 / scale);
      s0 = 0;
    }
    if (s1 > limit) {
      t1 -= RoundEven((s1 - limit) / scale);
      s1 = limit;
    }
  };
  IntRect s = source, t = target;
  clipAxis(s.left, s.right, t.left, t.right, bounds.right);
  clipAxis(s.top, s.bottom, t.top, t.bottom, bounds.bottom);
  // Rounding, or a pair that lies wholly outside, can leave nothing usable; two empty rectangles
  // then stand for nothing to paint.
  if (s.empty() || t.empty() || !inside(s) || !inside(t)) return {IntRect{}, IntRect{}};
  return {s, t};
}

void PaintTarget::Paint(From from, const IntRect& sourceRect, const IntRect& targetRect) {
  const auto [s, t] = ClipToPicture(sourceRect, targetRect, PictureWidth, PictureHeight);
  // An empty pair is passed on as well, so PaintClipped has to accept one.
  PaintClipped(from, s, t);
}

void PaintTarget::Compose(const IntRect& frame, const QRegion& /*changed*/,
                          const ComposeFn& compose) {
  // The work picture has to be filled before it is painted. The whole frame is painted, whatever
  // part of it changed.
  compose(WorkPicture());
  Paint(From::Work, frame, frame);
}

void TFold::Init(int32_t x, int32_t y, int32_t extentX, int32_t extentY, int32_t steps,
                 double deltaX, double deltaY, int32_t pictureWidth, int32_t pictureHeight) {
  X = x;
  Y = y;
  ExtentX = extentX;
  ExtentY = extentY;
  StepsLeft = steps;
  DeltaX = deltaX;
  DeltaY = deltaY;
  PictureWidth = pictureWidth;
  PictureHeight = pictureHeight;
}

// Returns whether steps remain after this one, so the last step returns false but still sets new
// rectangles. Init with 3 steps gives true, true, false; further calls return false and change
// nothing.
bool TFold::Step() {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  const bool more = StepsLeft > 0;
  IntRect r;
  // An extent may be negative, so the smaller end is taken as the left edge: X 100 with extent -30
  // covers 70..100.
  r.left = std::max(0, RoundEven(std::min(X, X + ExtentX)));
  r.right = std::min(PictureWidth, RoundEven(std::max(X, X + ExtentX)));
  r.top = std::max(0, RoundEven(std::min(Y, Y + ExtentY)));
  r.bottom = std::min(PictureHeight, RoundEven(std::max(Y, Y + ExtentY)));
  RevealRect = r;
  auto inside = [](double v, int32_t limit) { return v >= 0 && v <= limit; };
  // Each axis needs at least one of its two ends within the picture; otherwise both rectangles are
  // emptied.
  const bool visible = (inside(X, PictureWidth) || inside(X + ExtentX, PictureWidth)) &&
                       (inside(Y, PictureHeight) || inside(Y + ExtentY, PictureHeight));
  if (visible) {
    PaintRect = RevealRect;
  } else {
    PaintRect = RevealRect = IntRect{};
  }
  // Moved after the rectangle is set, so the first step shows the starting position. The unrounded
  // delta is added, so rounding errors of the rectangle do not build up.
  X += DeltaX;
  Y += DeltaY;
  return more;
}

}  // namespace saver
