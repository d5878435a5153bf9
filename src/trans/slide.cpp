/*
 * Moves a picture across the target frame by frame by shifting it behind fixed windows. The switch
 * turns an effect number into a list of pieces, each with a window, a start offset, a change per
 * frame and a step count. The loop then steps and paints each piece once per frame until none has
 * steps left or a stop is requested. Step stores the rectangles that PaintStep reads, so it has to
 * run first.
 */
#include "trans/slide.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/pixel_math.h"

namespace saver {

namespace {

// Both ranges have the same length whenever visible is true, so a piece is copied without
// stretching. A zero-length range still counts as visible here and is dropped later by the empty
// checks in PaintStep.
struct Span {
  int32_t targetLo, targetHi, sourceLo, sourceHi;
  bool visible;
};

// One axis of a piece: the part of the window the shifted picture covers,
// and where in the picture that part comes from.
Span AxisSpan(double offset, int32_t lo, int32_t hi) {
  // A negative offset shows the far end of the window's picture at the near edge. With a window of
  // 0..400 and offset -100, r is 300: source 100..400 goes to target 0..300. With +100, source
  // 0..300 goes to target 100..400.
  if (offset < 0) {
    const int32_t r = RoundEven(hi + offset);
    return {lo, r, lo + hi - r, hi, r >= lo};
  }
  const int32_t r = RoundEven(lo + offset);
  return {r, hi, lo, lo + hi - r, r <= hi};
}

}  // namespace

// x and y are the offset before the first step, which is itself never painted. For a piece to come
// to rest in place, x + steps * deltaX and y + steps * deltaY must come to about 0.
void TSlide::Init(int32_t x, int32_t y, int32_t steps, double deltaX, double deltaY, int32_t left,
                  int32_t top, int32_t right, int32_t bottom, PaintTarget::From picture,
                  int32_t pictureWidth, int32_t pictureHeight) {
  OffsetX = x;
  OffsetY = y;
  StepsLeft = steps;
  DeltaX = deltaX;
  DeltaY = deltaY;
  WindowLeft = left;
  WindowTop = top;
  WindowRight = right;
  WindowBottom = bottom;
  Picture = picture;
  PictureWidth = pictureWidth;
  PictureHeight = pictureHeight;
  PieceTargetRect = PieceSourceRect = IntRect{};
}

bool TSlide::Step() {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  // The offset keeps its fraction and is rounded only in AxisSpan, so rounding errors do not add
  // up. A width of 800 over 600 frames moves 1.33 pixels a step.
  OffsetX += DeltaX;
  OffsetY += DeltaY;
  const Span h = AxisSpan(OffsetX, WindowLeft, WindowRight);
  const Span v = AxisSpan(OffsetY, WindowTop, WindowBottom);
  if (h.visible && v.visible) {
    PieceTargetRect = {std::min(h.targetLo, h.targetHi), std::min(v.targetLo, v.targetHi),
                       std::max(h.targetLo, h.targetHi), std::max(v.targetLo, v.targetHi)};
    PieceSourceRect = {std::min(h.sourceLo, h.sourceHi), std::min(v.sourceLo, v.sourceHi),
                       std::max(h.sourceLo, h.sourceHi), std::max(v.sourceLo, v.sourceHi)};
  } else {
    // Clears the previous step's rectangles, so a piece wholly outside its window paints nothing.
    PieceTargetRect = PieceSourceRect = IntRect{};
  }
  // The step that lands the piece already returns false, so a caller must paint after that result
  // too.
  return StepsLeft > 0;
}

void TSlide::PaintStep(PaintTarget& target) const {
  if (PieceSourceRect.empty()) return;
  // Windows of very small pictures can reach past an edge (a lower column
  // window starts one row up); cut both rectangles alike so sizes stay equal.
  IntRect s = PieceSourceRect, t = PieceTargetRect;
  // Each cut is the larger overhang of the two rectangles. In effect 20 with H = 4, the lowest
  // window starts at RoundEven(0.4) - 1 = -1, so one row comes off the top of both.
  const int32_t cutLeft = std::max({0, -s.left, -t.left});
  const int32_t cutTop = std::max({0, -s.top, -t.top});
  const int32_t cutRight = std::max({0, s.right - PictureWidth, t.right - PictureWidth});
  const int32_t cutBottom = std::max({0, s.bottom - PictureHeight, t.bottom - PictureHeight});
  s = {s.left + cutLeft, s.top + cutTop, s.right - cutRight, s.bottom - cutBottom};
  t = {t.left + cutLeft, t.top + cutTop, t.right - cutRight, t.bottom - cutBottom};
  if (s.empty()) return;
  target.Paint(Picture, s, t);
}

void RunSlide(PaintTarget& target, int member) {
  using From = PaintTarget::From;
  const int32_t W = target.PictureWidth, H = target.PictureHeight, N = target.FrameCount;
  // Every movement divides by the frame count; with none there is nothing to
  // animate and the caller's final paint shows the new picture.
  if (N <= 0 || member < 1 || member > 22) return;
  // Q is exact only when N is a multiple of four; the staggered effects 14, 16, 19 and 20 need
  // that for their later pieces to land at offset 0.
  const int32_t Q = N / 4, W2 = W / 2, H2 = H / 2;
  const double w = W, h = H, n = N;

  // Effects 19 and 20 use the most slots, 20 each. The piece helper does not check the count, so a
  // new case must stay within 40.
  std::array<TSlide, 40> slides;
  std::array<TFold, 2> folds;
  int slideCount = 0, foldCount = 0;
  auto piece = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y,
                   double dx, double dy, int32_t steps, From from = From::New) {
    slides[size_t(slideCount++)].Init(x, y, steps, dx, dy, left, top, right, bottom, from, W, H);
  };

  switch (member) {
    case 1: piece(0, 0, W, H, -W, -H, w / n, h / n, N); break;
    case 2: piece(0, 0, W, H, W, -H, -w / n, h / n, N); break;
    case 3: piece(0, 0, W, H, W, H, -w / n, -h / n, N); break;
    case 4: piece(0, 0, W, H, -W, H, w / n, -h / n, N); break;
    case 5: piece(0, 0, W, H, -W, 0, w / n, 0, N); break;
    case 6: piece(0, 0, W, H, W, 0, -w / n, 0, N); break;
    case 7: piece(0, 0, W, H, 0, H, 0, -h / n, N); break;
    case 8: piece(0, 0, W, H, 0, -H, 0, h / n, N); break;
    case 9:
      piece(0, 0, W2, H, -W2, 0, w / (2 * n), 0, N);
      piece(W2, 0, W, H, W2, 0, -w / (2 * n), 0, N);
      break;
    case 10: {
      // The old halves start in place and move apart; two strips of the new
      // picture grow outward from the middle behind them.
      const double d = w / (2 * n);
      // The halves start one step inward because Step moves before painting. With W = 800 and N =
      // 200, d is 2: the left half starts at 2, is first painted at 0 and last at -398.
      piece(0, 0, W2, H, RoundEven(d), 0, -d, 0, N, From::Old);
      piece(W2, 0, W, H, RoundEven(-d), 0, d, 0, N, From::Old);
      folds[size_t(foldCount++)].Init(W2 - 1, 0, Ceil(d), H, N, d, 0, W, H);
      folds[size_t(foldCount++)].Init(W2 + 1, 0, -Ceil(d), H, N + 1, -d, 0, W, H);
      break;
    }
    case 11:
      piece(0, 0, W2, H2, -W2, -H2, w / (2 * n), h / (2 * n), N);
      piece(W2, 0, W, H2, W2, -H2, -w / (2 * n), h / (2 * n), N);
      piece(0, H2, W2, H, -W2, H2, w / (2 * n), -h / (2 * n), N);
      piece(W2, H2, W, H, W2, H2, -w / (2 * n), -h / (2 * n), N);
      break;
    case 12:
      piece(0, 0, W2, H2, -W2, 0, w / (2 * n), 0, N);
      piece(W2, 0, W, H2, 0, -H2, 0, h / (2 * n), N);
      piece(0, H2, W2, H, 0, H2, 0, -h / (2 * n), N);
      piece(W2, H2, W, H, W2, 0, -w / (2 * n), 0, N);
      break;
    case 13:
      // Multiplying before dividing by 10 gives neighbouring columns a common edge, so no gap
      // opens when W is not a multiple of ten: 1024 gives 0, 102, 204, 307.
      for (int32_t i = 1; i <= 5; ++i)
        piece((2 * i - 2) * W / 10, 0, (2 * i - 1) * W / 10, H, 0, -H, 0, h / n, N);
      for (int32_t i = 1; i <= 5; ++i)
        piece((2 * i - 1) * W / 10, 0, 2 * i * W / 10, H, 0, H, 0, -h / n, N);
      break;
    case 14:
      // Each later column starts a quarter height farther out, so it lands
      // Q frames after the one before without waiting.
      for (int32_t i = 1; i <= 10; ++i)
        piece((i - 1) * W / 10, 0, i * W / 10, H, 0, RoundEven(0.75 * h * (i - 1) - i * h), 0,
              h / n, (i - 1) * Q + N);
      break;
    case 15:
      for (int32_t m = 1; m <= 5; ++m)
        piece(0, (2 * m - 2) * H / 10, W, (2 * m - 1) * H / 10, -W, 0, w / n, 0, N);
      for (int32_t m = 1; m <= 5; ++m)
        piece(0, (2 * m - 1) * H / 10, W, 2 * m * H / 10, W, 0, -w / n, 0, N);
      break;
    case 16:
      for (int32_t i = 1; i <= 10; ++i)
        piece(0, (i - 1) * H / 10, W, i * H / 10, RoundEven(0.75 * w * (i - 1) - i * w), 0, w / n,
              0, (i - 1) * Q + N);
      break;
    case 17:
      piece(0, 0, W2, H, 0, -H, 0, h / n, N);
      piece(W2, 0, W, H, 0, H, 0, -h / n, N);
      break;
    case 18:
      piece(0, 0, W, H2, -W, 0, w / n, 0, N);
      piece(0, H2, W, H, W, 0, -w / n, 0, N);
      break;
    case 19:
      // Band i is split between a left part and the right part listed 11 - i.
      for (int32_t i = 1; i <= 10; ++i)
        piece(0, (i - 1) * H / 10, RoundEven(w - w * 0.1 * (i - 1)), i * H / 10,
              RoundEven(0.75 * w * (i - 1) - i * w), 0, w / n, 0, (i - 1) * Q + N);
      for (int32_t a = 1; a <= 10; ++a)
        piece(RoundEven(w * 0.1 * a), (10 - a) * H / 10, W, (11 - a) * H / 10,
              RoundEven(a * w - 0.75 * w * (a - 1)), 0, -w / n, 0, (a - 1) * Q + N);
      break;
    case 20:
      for (int32_t i = 1; i <= 10; ++i)
        piece((i - 1) * W / 10, 0, i * W / 10, RoundEven(h - h * 0.1 * (i - 1)), 0,
              RoundEven(0.75 * h * (i - 1) - i * h), 0, h / n, (i - 1) * Q + N);
      for (int32_t a = 1; a <= 10; ++a)
        piece((10 - a) * W / 10, RoundEven(h * 0.1 * a) - 1, (11 - a) * W / 10, H, 0,
              RoundEven(a * h - 0.75 * h * (a - 1)), 0, -h / n, (a - 1) * Q + N);
      break;
    case 21:
      // Rounding the start up hides even the widest column fully: with W = 1024 columns are 102 or
      // 103 wide and start at -103.
      for (int32_t i = 1; i <= 10; ++i)
        piece((i - 1) * W / 10, 0, i * W / 10, H, -Ceil(w / 10), 0, w / (10 * n), 0, N);
      break;
    case 22:
      for (int32_t i = 1; i <= 10; ++i)
        piece((i - 1) * W / 10, 0, i * W / 10, H, Ceil(w / 10), 0, -w / (10 * n), 0, N);
      break;
  }

  for (;;) {
    target.StartFrame();
    bool more = false;
    for (int k = 0; k < slideCount; ++k) {
      TSlide& s = slides[size_t(k)];
      // Finished pieces are painted again in every frame, since Step then leaves their rectangles
      // alone. This keeps them in place while others still move.
      if (s.Step()) more = true;
      s.PaintStep(target);
    }
    // Folds come after the slides, so in effect 10 the new strips cover the old halves where they
    // overlap.
    for (int k = 0; k < foldCount; ++k) {
      TFold& f = folds[size_t(k)];
      if (f.Step()) more = true;
      if (!f.RevealRect.empty()) f.PaintStep(target);
    }
    // The last frame leaves without WaitFrame; in a TTransThread run, Execute ends that frame
    // after its final paint.
    if (!more || target.StopRequested()) break;
    target.WaitFrame();
  }
}

}  // namespace saver
