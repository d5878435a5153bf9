// The shape of each frame of effects 71 to 100, told to a sink as a union
// of rectangles, ellipses and triangles, with at most one inversion at the
// end. RowSpans is the sink the effects fill; anything with the same four
// calls (a region, in the tests) can follow the same shapes.
//   AddRect(left, top, right, bottom)    [left, right) x [top, bottom)
//   AddEllipse(QRect)                    the ellipse inside the rectangle
//   AddPolygon(std::span<const QPoint>)  a triangle
//   Invert()                             the picture outside the shape
// What lies outside the picture never shows; a sink may drop it.
#pragma once

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <utility>

#include "base/pixel_math.h"
#include "trans/paint_target.h"  // RoundEven

namespace saver::shape {

// A rectangle whose corners are quarter-ellipses of ew x eh; an ellipse when
// the corner ellipse is at least the rectangle's size. Reversed corners are
// swapped and a corner ellipse larger than the rectangle is cut to it.
template <typename Sink>
void RoundRect(Sink& sink, int32_t l, int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int32_t w = r - l, h = b - t;
  if (w <= 0 || h <= 0) return;
  ew = std::min(std::abs(ew), w);
  eh = std::min(std::abs(eh), h);
  if (ew >= w && eh >= h) return sink.AddEllipse(QRect(l, t, w, h));
  if (ew < 2 || eh < 2) return sink.AddRect(l, t, r, b);
  sink.AddRect(l + ew / 2, t, r - ew / 2, b);
  sink.AddRect(l, t + eh / 2, r, b - eh / 2);
  sink.AddEllipse(QRect(l, t, ew, eh));
  sink.AddEllipse(QRect(r - ew, t, ew, eh));
  sink.AddEllipse(QRect(l, b - eh, ew, eh));
  sink.AddEllipse(QRect(r - ew, b - eh, ew, eh));
}

// Frame i of effects 71 to 76 (member = effect - 70); nothing in frame 0
// except for 72.
template <typename Sink>
void EllipseFrame(Sink& sink, int member, int32_t i, int32_t w, int32_t h, int32_t n) {
  const int32_t w2 = w / 2, h2 = h / 2;
  const int32_t cw = Ceil(double(w) / n), ch = Ceil(double(h) / n);
  // Corner ellipses of the second phase, which flatten to a rectangle.
  const auto flat = [&](int32_t size) {
    return std::max(0, size - Ceil((i - 0.9 * n) * (double(size) / n) * 2));
  };
  if (member == 2) {
    const int32_t l = RoundEven(n / 1.5 - i);
    RoundRect(sink, w2 - l * cw, h2 - l * ch, w2 + l * cw, h2 + l * ch, w, h);
    sink.Invert();
    return;
  }
  if (i == 0) return;
  switch (member) {
    case 1: return RoundRect(sink, w2 - i * cw, h2 - i * ch, w2 + i * cw, h2 + i * ch, w, h);
    case 3:
      if (i * cw <= w) return RoundRect(sink, -i * cw, 0, i * cw, h + 1, w, h);
      return RoundRect(sink, -w, 0, w, h + 1, flat(w), flat(h));
    case 4:
      if (i * cw <= w) return RoundRect(sink, w - i * cw, 0, w + i * cw, h + 1, w, h);
      return RoundRect(sink, 0, 0, 2 * w, h + 1, flat(w), flat(h));
    case 5: {
      // The one extra row below the picture never shows.
      const int32_t h1 = h + 1, ch1 = Ceil(double(h1) / n);
      if (i * ch1 <= h1) return RoundRect(sink, 0, -i * ch1, w + 1, i * ch1, w, h1);
      return RoundRect(sink, 0, -h1, w + 1, h1, flat(w), flat(h1));
    }
    case 6:
      // The width decides the phase here too.
      if (i * cw <= w) return RoundRect(sink, 0, h - std::min(h, i * ch), w + 1, h + i * ch, w, h);
      return RoundRect(sink, 0, 0, w + 1, 2 * h, flat(w), flat(h));
  }
}

template <typename Sink>
void Tri(Sink& sink, QPoint p, QPoint q, QPoint s) {
  const QPoint points[] = {p, q, s};
  sink.AddPolygon(std::span<const QPoint>(points));
}

// Frame i of effects 77 to 95 but 87 (member = effect - 76).
template <typename Sink>
void SweepFrame(Sink& sink, int member, int32_t i, int32_t w, int32_t h, int32_t n) {
  const int32_t w2 = w / 2, h2 = h / 2;
  const QPoint mid(w2, h2);
  const int32_t a = Ceil(double(w) * i / n), b = Ceil(double(h) * i / n);
  const int32_t a2 = Ceil(2.0 * w * i / n), b2 = Ceil(2.0 * h * i / n);
  const auto t = [&](int32_t k) { return Ceil(k * double(w + h) / n); };
  const double quarter = n / 4.0, half = n / 2.0, threeQuarters = 3.0 * n / 4.0;
  const auto tri = [&sink](QPoint p, QPoint q, QPoint s) { Tri(sink, p, q, s); };
  switch (member + 76) {
    case 77: return tri({0, 0}, {0, b2}, {a2, 0});
    case 78: return tri({w, 0}, {w, b2}, {w - a2, 0});
    case 79: return tri({w, h}, {w, h - b2}, {w - a2, h});
    case 80: return tri({0, h}, {0, h - b2}, {a2, h});
    case 81:
      tri({0, 0}, mid, {a, 0});
      tri({0, h}, mid, {0, h - b});
      tri({w, h}, mid, {w - a, h});
      return tri({w, 0}, mid, {w, b});
    case 82:
      tri({w, 0}, mid, {w - a, 0});
      tri({0, 0}, mid, {0, b});
      tri({0, h}, mid, {a, h});
      return tri({w, h}, mid, {w, h - b});
    case 83:
      if (i <= quarter) return tri({0, 0}, mid, {Ceil(4.0 * w * i / n), 0});
      if (i <= half) return tri({w, 0}, mid, {w, Ceil(h * (i - quarter) * 4 / n)});
      if (i <= threeQuarters) return tri({w, h}, mid, {w - Ceil(w * (i - half) * 4 / n), h});
      return tri({0, h}, mid, {0, h - Ceil(h * (i - threeQuarters) * 4 / n)});
    case 84:
      if (i <= quarter) return tri({0, 0}, mid, {0, Ceil(4.0 * h * i / n)});
      if (i <= half) return tri({0, h}, mid, {Ceil(w * (i - quarter) * 4 / n), h});
      if (i <= threeQuarters) return tri({w, h}, mid, {w, h - Ceil(h * (i - half) * 4 / n)});
      return tri({w, 0}, mid, {w - Ceil(w * (i - threeQuarters) * 4 / n), 0});
    case 85: {
      // Both outer points use W2 as their vertical centre too.
      const double r = double(i) / n, turn = i + std::numbers::pi / 2;
      return tri(mid, {w2 + RoundEven(std::cos(i) * h * r), w2 + RoundEven(std::sin(i) * w * r)},
                 {w2 + RoundEven(std::cos(turn) * h * r), w2 + RoundEven(std::sin(turn) * w * r)});
    }
    case 86: tri({0, 0}, {0, h}, {a, h - b}); return tri({w, h}, {w, 0}, {w - a, b});
    case 88:
      if (t(i) <= w) return tri({0, 0}, {0, h}, {t(i), 0});
      if (t(i - 1) <= w) return tri({0, 0}, {0, h}, {w, 0});
      return tri({w, 0}, {0, h}, {w, t(i) - w});
    case 89:
      if (t(i) <= h) return tri({w, h}, {0, h}, {w, h - t(i)});
      if (t(i - 1) <= h) return tri({0, h}, {w, h}, {w, 0});
      return tri({w, 0}, {0, h}, {w - (t(i) - h), 0});
    case 90:
      if (t(i) <= w) return tri({w, h}, {w, 0}, {w - t(i), h});
      if (t(i - 1) <= w) return tri({w, h}, {w, 0}, {0, h});
      return tri({0, h}, {w, 0}, {0, h - (t(i) - w)});
    case 91:
      if (t(i) <= h) return tri({0, 0}, {w, 0}, {0, t(i)});
      if (t(i - 1) <= h) return tri({w, 0}, {0, 0}, {0, h});
      return tri({0, h}, {w, 0}, {t(i) - h, h});
    case 92:
      tri({0, 0}, {0, b}, {a, 0});
      tri({w, 0}, {w, b}, {w - a, 0});
      tri({w, h}, {w, h - b}, {w - a, h});
      return tri({0, h}, {0, h - b}, {a, h});
    case 93:
      tri(mid, {w2, h2 - b}, {w2 - a, h2});
      tri(mid, {w2, h2 - b}, {w2 + a, h2});
      tri(mid, {w2, h2 + b}, {w2 + a, h2});
      return tri(mid, {w2, h2 + b}, {w2 - a, h2});
    case 94: tri({0, 0}, {0, b}, {a, 0}); return tri({w, h}, {w, h - b}, {w - a, h});
    case 95: tri({w, 0}, {w, b}, {w - a, 0}); return tri({0, h}, {0, h - b}, {a, h});
  }
}

// Effect 87: 49 small triangles at the corners of a 6 x 6 grid (k = Ceil(N / 2)).
template <typename Sink>
void TrianglesFrame(Sink& sink, int32_t i, int32_t k, int32_t w, int32_t h) {
  const int32_t a = Ceil(double(w) * i / k / 3), b = Ceil(double(h) * i / k / 3);
  Tri(sink, {0, 0}, {0, b}, {a, 0});
  for (int32_t gy = 0; gy <= 6; ++gy)
    for (int32_t gx = 0; gx <= 6; ++gx) {
      const int32_t x = w * gx / 6, y = h * gy / 6;
      Tri(sink, {x, y}, {x, y + b}, {x + a, y});
    }
}

// One cell (x, y) of effects 96 to 100 on a grid of d (member = effect - 95);
// bands use x only.
template <typename Sink>
void RandomCell(Sink& sink, int member, int32_t x, int32_t y, int32_t d, int32_t w, int32_t h) {
  switch (member) {
    case 1: return sink.AddRect(0, h * x / d, w, h * (x + 1) / d);
    case 2: return sink.AddRect(w * x / d, 0, w * (x + 1) / d, h);
    case 3: return sink.AddRect(w * x / d, h * y / d, w * (x + 1) / d, h * (y + 1) / d);
    default:
      // An ellipse two cells wide centred on the grid point.
      return sink.AddEllipse(QRect(QPoint(w * (x - 1) / d, h * (y - 1) / d),
                                   QPoint(w * (x + 1) / d - 1, h * (y + 1) / d - 1)));
  }
}

}  // namespace saver::shape
