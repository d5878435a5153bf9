// Rounding and blending helpers of the drawing code.
#pragma once

#include <cmath>
#include <cstdint>

namespace saver {

inline int32_t Ceil(double v) { return int32_t(std::ceil(v)); }

// x / 255 rounded, for x up to 255 * 255.
inline uint32_t Div255(uint32_t x) {
  x += 0x80;
  return (x + (x >> 8)) >> 8;
}

// c * a + d * (255 - a) per channel, rounded, opaque: two channels at a time.
inline uint32_t BlendOpaque(uint32_t c, uint32_t d, uint32_t a) {
  const uint32_t b = 255 - a;
  uint32_t rb = (c & 0xFF00FF) * a + (d & 0xFF00FF) * b + 0x800080;
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  return 0xFF000000 | rb | (Div255(((c >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * b) << 8);
}

}  // namespace saver
