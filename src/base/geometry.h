// Integer rectangles and points shared by placement, the effects and input.
#pragma once

#include <QRect>

#include <algorithm>
#include <cstdint>

namespace saver {

// Left and top included, right and bottom excluded.
struct IntRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return left >= right || top >= bottom; }
  bool operator==(const IntRect&) const = default;
};

struct IntPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const IntPoint&) const = default;
};

inline bool Contains(const IntRect& r, IntPoint p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The part of r inside a w x h picture; may come out empty.
inline IntRect ClipToSize(IntRect r, int32_t w, int32_t h) {
  r.left = std::max(0, r.left);
  r.top = std::max(0, r.top);
  r.right = std::min(w, r.right);
  r.bottom = std::min(h, r.bottom);
  return r;
}

inline QRect ToQRect(const IntRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

}  // namespace saver
