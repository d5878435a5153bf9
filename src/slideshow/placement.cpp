/*
 * Works out where a picture, a movie panel or a background goes inside a given area, with
 * arithmetic alone: nothing is drawn and no state survives a call. PlacePicture and
 * PlaceDisplayPanel choose by size mode, PlaceBackgroundPicture by a mode of its own, and all
 * three use FitRect when the whole area is to be filled in proportion. Random places come only
 * from the caller's RandomBelow, so the number and order of draws are part of the result.
 */
#include "slideshow/placement.h"

#include <cmath>
#include <cstdlib>

namespace saver {

namespace {

// Products of sizes are 32-bit and wrap on overflow.
int32_t Mul32(int32_t a, int32_t b) {
  // Multiplied as unsigned because signed overflow is undefined: 50000 * 50000 gives -1794967296.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Rounds half to even under the default rounding mode.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Uniform over 0..n-1. An empty range gives 0 without a draw; a negative one
// (a movie panel one pixel larger than the screen) does too.
int32_t RandomOrZero(const RandomBelow& random, int32_t n) { return n > 0 ? random(n) : 0; }

IntRect NaturalCentred(int32_t ws, int32_t hs, int32_t wi, int32_t hi) {
  const int32_t left = (ws - wi) / 2;
  const int32_t top = (hs - hi) / 2;
  return {left, top, left + wi, top + hi};
}

// Unscaled at a random place; a picture larger than the frame is shifted left
// or up by a random amount instead, and cropped.
IntRect NaturalRandom(int32_t ws, int32_t hs, int32_t wi, int32_t hi, const RandomBelow& random) {
  const int32_t dx = ws - wi;
  const int32_t dy = hs - hi;
  // With ws 800 and wi 1000, dx is -200 and x falls in -199..0, so the picture still covers the
  // frame's width.
  const int32_t x = RandomOrZero(random, std::abs(dx)) * (dx > 0 ? 1 : -1);
  const int32_t y = RandomOrZero(random, std::abs(dy)) * (dy > 0 ? 1 : -1);
  return {x, y, x + wi, y + hi};
}

// The fitted picture touches two opposite edges, so only the other axis has
// room to move.
IntRect FittedRandom(int32_t ws, int32_t hs, int32_t wi, int32_t hi, const RandomBelow& random) {
  IntRect r = FitRect(ws, hs, wi, hi);
  if (r.left > 0) {
    const int32_t width = r.width();
    // Twice the centred margin is the free room, less one pixel if that was odd. A margin of 420
    // draws 0..839; the check above keeps the range positive.
    r.left = random(2 * r.left);
    r.right = r.left + width;
  }
  if (r.top > 0) {
    const int32_t height = r.height();
    r.top = random(2 * r.top);
    r.bottom = r.top + height;
  }
  return r;
}

// The resize-to-fit mode keeps its own arithmetic: an odd scaled side loses a
// pixel to the halving.
std::optional<IntRect> FitKeepingAspect(int32_t ws, int32_t hs, int32_t wi, int32_t hi) {
  if (wi == 0 || hi == 0) return std::nullopt;
  if (static_cast<double>(ws) / wi > static_cast<double>(hs) / hi) {
    // A 101 x 100 picture in a 200 x 100 frame gets newW 101 but spans 50 to 150, 100 pixels.
    const int32_t newW = Mul32(wi, hs) / hi;
    return IntRect{ws / 2 - newW / 2, 0, ws / 2 + newW / 2, hs};
  }
  const int32_t newH = Mul32(hi, ws) / wi;
  return IntRect{0, hs / 2 - newH / 2, ws, hs / 2 + newH / 2};
}

}  // namespace

// Fits a c x d picture into an a x b frame, enlarging if need be, and centres it. A 1000 x 1000
// picture in 1920 x 1080 gives left 420, right 1500, full height. If any side is zero, the whole
// frame comes back.
IntRect FitRect(int32_t a, int32_t b, int32_t c, int32_t d) {
  int32_t width = a;
  int32_t height = b;
  if (a != 0 && b != 0 && c != 0 && d != 0) {
    if (static_cast<double>(c) / d >= static_cast<double>(a) / b) {
      height = RoundEven(static_cast<double>(Mul32(a, d)) / c);
    } else {
      width = RoundEven(static_cast<double>(Mul32(b, c)) / d);
    }
  }
  const int32_t left = (a - width) / 2;
  const int32_t top = (b - height) / 2;
  return {left, top, left + width, top + height};
}

// Gives no rectangle only for kSizeFit with a zero picture side. Unknown modes scale to fit,
// enlarging small pictures too.
std::optional<IntRect> PlacePicture(int32_t mode, int32_t ws, int32_t hs, int32_t wi, int32_t hi,
                                    const RandomBelow& random) {
  const bool fits = wi <= ws && hi <= hs;
  switch (mode) {
    case kSizeFit: return FitKeepingAspect(ws, hs, wi, hi);
    case kSizeStretch: return IntRect{0, 0, ws, hs};
    case kSizeNaturalCentre: return NaturalCentred(ws, hs, wi, hi);
    case kSizeNaturalRandom: return NaturalRandom(ws, hs, wi, hi, random);
    case kSizeShrinkCentre: return fits ? NaturalCentred(ws, hs, wi, hi) : FitRect(ws, hs, wi, hi);
    case kSizeShrinkRandom:
      if (fits) return NaturalRandom(ws, hs, wi, hi, random);
      return FittedRandom(ws, hs, wi, hi, random);
    default: return FittedRandom(ws, hs, wi, hi, random);
  }
}

// Unlike PlacePicture, the natural modes also shrink a movie that does not fit, and the default
// case never enlarges one that does.
PanelBounds PlaceDisplayPanel(int32_t mode, const IntRect& movie, int32_t sw, int32_t sh,
                              const RandomBelow& random) {
  const int32_t w = movie.width();
  const int32_t h = movie.height();
  const bool fits = sw >= w && sh >= h;
  const auto fitted = [&] {
    const IntRect r = FitRect(sw, sh, w + 1, h + 1);
    return PanelBounds{r.left, r.top, r.width() + 1, r.height() + 1};
  };
  switch (mode) {
    case kSizeStretch: return {0, 0, sw, sh};
    case kSizeFit: return fitted();
    case kSizeNaturalCentre:
    case kSizeShrinkCentre: {
      if (!fits) return fitted();
      const int32_t width = movie.right + 1;
      const int32_t height = movie.bottom + 1;
      return {sw / 2 - width / 2, sh / 2 - height / 2, width, height};
    }
    default: {
      PanelBounds p;
      if (!fits) {
        const IntRect r = FitRect(sw, sh, w, h);
        p.width = r.width();
        // The axis that fills the screen has no room left, so it takes no draw.
        p.left = RandomOrZero(random, sw - p.width);
        p.height = r.height();
        p.top = RandomOrZero(random, sh - p.height);
      } else {
        p.width = movie.right + 1;
        p.height = movie.bottom + 1;
        // Top is drawn before left here, the reverse of the branch above; swapping them changes
        // the outcome for a repeatable source.
        p.top = RandomOrZero(random, sh - p.height);
        p.left = RandomOrZero(random, sw - p.width);
      }
      return p;
    }
  }
}

BackgroundPlacement PlaceBackgroundPicture(int32_t width, int32_t height, int32_t mode, int32_t gw,
                                           int32_t gh) {
  BackgroundPlacement out;
  const auto scaled = [&] {
    const IntRect r = FitRect(width, height, gw, gh);
    // A very flat picture can round to nothing: 1000 x 1 in 100 x 100 gets height 0, and
    // scaledInto is not set.
    if (width > 0 && height > 0 && !r.empty()) out.scaledInto = r;
  };
  if (mode == 0) {
    // A zero step would never end the loops below.
    if (gw <= 0 || gh <= 0) return out;
    // 64-bit counters cannot overflow when a large step passes the edge. Tiles at the right and
    // bottom may overhang the area.
    for (int64_t y = 0; y < height; y += gh) {
      for (int64_t x = 0; x < width; x += gw) {
        out.unscaledAt.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
      }
    }
  } else if (mode == 1) {
    scaled();
  } else {
    const int32_t x = (width - gw) / 2;
    const int32_t y = (height - gh) / 2;
    // Halving truncates towards zero, so a picture one pixel too large (-1 / 2 = 0) still goes
    // unscaled.
    if (x >= 0 && y >= 0) {
      out.unscaledAt.push_back({x, y});
    } else {
      scaled();
    }
  }
  return out;
}

}  // namespace saver
