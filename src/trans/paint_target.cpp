#include "trans/paint_target.h"

#include <algorithm>
#include <cmath>

namespace saver {

int32_t RoundEven(double v) { return int32_t(std::nearbyint(v)); }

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

bool TFold::Step() {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  const bool more = StepsLeft > 0;
  IntRect r;
  r.left = std::max(0, RoundEven(std::min(X, X + ExtentX)));
  r.right = std::min(PictureWidth, RoundEven(std::max(X, X + ExtentX)));
  r.top = std::max(0, RoundEven(std::min(Y, Y + ExtentY)));
  r.bottom = std::min(PictureHeight, RoundEven(std::max(Y, Y + ExtentY)));
  RevealRect = r;
  auto inside = [](double v, int32_t limit) { return v >= 0 && v <= limit; };
  const bool visible = (inside(X, PictureWidth) || inside(X + ExtentX, PictureWidth)) &&
                       (inside(Y, PictureHeight) || inside(Y + ExtentY, PictureHeight));
  if (visible) {
    PaintRect = RevealRect;
  } else {
    PaintRect = RevealRect = IntRect{};
  }
  X += DeltaX;
  Y += DeltaY;
  return more;
}

}  // namespace saver
