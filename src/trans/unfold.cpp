/*
 * Turns an effect into a list of moving rectangles and steps them all once per frame until the
 * last has finished. RunUnfold creates the list for the picture size, SetUp fills it with starts,
 * extents, step counts and movements, and the frame loop then steps and paints it in list order.
 * Delays and second passes need no timer: a rectangle that has to come later starts further
 * outside the picture and gets more steps. An effect can therefore run for more frames than the
 * target's frame count.
 */
#include "trans/unfold.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/pixel_math.h"

namespace saver {
namespace {

// Kinds of the 32 thin lines of effects 47 to 56.
enum class Line { L, R, L2, R2, U, D, U2, D2 };

// The rectangles of one effect, all bound to the same picture size. The order of the Add calls is
// the paint order within each frame.
class Folds {
 public:
  Folds(int32_t w, int32_t h) : w_(w), h_(h) {}

  void Add(int32_t x, int32_t y, int32_t extentX, int32_t extentY, int32_t steps, double deltaX,
           double deltaY) {
    TFold f;
    f.Init(x, y, extentX, extentY, steps, deltaX, deltaY, w_, h_);
    folds_.push_back(f);
  }

  // Not const, because stepping changes the rectangles in place.
  std::vector<TFold>& All() { return folds_; }

 private:
  int32_t w_, h_;
  std::vector<TFold> folds_;
};

// Lines of width or height c; even lines of one kind, odd lines of another.
void AddLines(Folds& folds, Line even, Line odd, int32_t w, int32_t h, int32_t n) {
  const double dw = double(w) / n, dh = double(h) / n;
  const int32_t cw = Ceil(dw), ch = Ceil(dh);
  // Only the even kind decides the direction, so it must be L, R, U or D, and the odd kind must
  // run along the same axis.
  const bool horizontal = even == Line::L || even == Line::R;
  const int32_t c = horizontal ? Ceil(h / 32.0) : Ceil(w / 32.0);
  for (int32_t r = 0; r < 32; ++r) {
    const int32_t p = r * c;
    switch (r % 2 == 0 ? even : odd) {
      case Line::L: folds.Add(0, p, cw, c, n, dw, 0); break;
      case Line::R: folds.Add(w, p, -cw, c, n + 1, -dw, 0); break;
      // The kinds ending in 2 start a whole picture size further out and get twice the steps. With
      // w = 640 and n = 64 the movement is 10, so this line needs 64 moves from -640 to 0 and
      // enters as the even lines finish.
      case Line::L2: folds.Add(-w, p, cw, c, 2 * n, dw, 0); break;
      case Line::R2: folds.Add(2 * w, p, -cw, c, 2 * n + 1, -dw, 0); break;
      case Line::U: folds.Add(p, 0, c, ch, n, 0, dh); break;
      case Line::D: folds.Add(p, h, c, -ch, n + 1, 0, -dh); break;
      case Line::U2: folds.Add(p, -h, c, ch, 2 * n, 0, dh); break;
      case Line::D2: folds.Add(p, 2 * h, c, -ch, 2 * n + 1, 0, -dh); break;
    }
  }
}

// Effects 57 to 60: vertical and horizontal half-cell lines at once. The
// corner picks where each direction's first pass starts.
void AddCrossLines(Folds& folds, bool fromRight, bool fromBottom, int32_t w, int32_t h, int32_t m) {
  // Each direction is cut into m cells and one pass covers half of each cell. With w = 640 and m =
  // 64 a cell is 10 wide and the first pass 5.
  const double sw = double(w) / m, sh = double(h) / m;
  const int32_t hw = Ceil(w / (2.0 * m)), hh = Ceil(h / (2.0 * m));
  // The second passes are a pixel larger than the first, so that rounded positions leave no gap
  // between the two halves.
  const int32_t hw1 = Ceil(w / (2.0 * m) + 1), hh1 = Ceil(h / (2.0 * m) + 1);
  if (fromRight)
    folds.Add(w - 1, 0, -hw, h, m, -sw, 0);
  else
    folds.Add(0, 0, hw, h, m, sw, 0);
  if (fromBottom) {
    // The second pass comes from the opposite side and starts a picture height further out, so it
    // fills the other half cells after the first pass is through.
    folds.Add(0, h - 1, w, -hh, m, 0, -sh);
    folds.Add(0, -h - 1, w, hh1, 2 * m, 0, sh);
  } else {
    folds.Add(0, 0, w, hh, m, 0, sh);
    folds.Add(0, 2 * h, w, -hh1, 2 * m, 0, -sh);
  }
  if (fromRight)
    folds.Add(-w - 1, 0, hw1, h, 2 * m, sw, 0);
  else
    folds.Add(2 * w, 0, -hw1, h, 2 * m, -sw, 0);
}

// Sets up the rectangles of one member in the order they are painted.
// Quotients that become integer arguments or step counts are integer
// divisions; movements are real.
bool SetUp(Folds& f, int member, int32_t w, int32_t h, int32_t n) {
  const double dw = double(w) / n, dh = double(h) / n;
  const int32_t cw = Ceil(dw), ch = Ceil(dh);
  const int32_t w2 = w / 2, h2 = h / 2;
  const double dw2 = w / (2.0 * n), dh2 = h / (2.0 * n);
  const int32_t cw2 = Ceil(dw2), ch2 = Ceil(dh2);
  // Rounded up so that neighbouring tenths overlap rather than leave a gap: w = 644 gives bands 65
  // wide starting at 0, 64 and 129.
  const int32_t tenthW = Ceil(w / 10.0), tenthH = Ceil(h / 10.0);
  // A picture smaller than two pixels (or N below 4 for 63 and 64) would
  // give zero steps per pass and a division by zero.
  const int32_t mW = std::max(1, std::min(n, w2));
  // Half the size as upper bound keeps a half cell at least one pixel: h = 100 and n = 64 give 50
  // cells of two rows.
  const int32_t mH = std::max(1, std::min(n, h2));

  switch (member + 22) {
    case 23: f.Add(0, 0, cw, h, n, dw, 0); break;
    case 24: f.Add(w, 0, -cw, h, n + 1, -dw, 0); break;
    case 25: f.Add(0, 0, w, ch, n, 0, dh); break;
    case 26: f.Add(0, h, w, -ch, n + 1, 0, -dh); break;
    // A column and a row form the moving corner of a growing rectangle. With 640 x 480 and n = 64,
    // after 32 moves the column spans x 320 to 330 above y = 240, and the row lies at y = 240. The
    // row's extra cw covers the corner below the column.
    case 27:
      f.Add(0, -h, cw, h, n, dw, dh);
      f.Add(-w, 0, w + cw, ch, n, dw, dh);
      break;
    case 28:
      f.Add(w, -h, -cw, h, n + 1, -dw, dh);
      f.Add(2 * w, 0, -(w + cw), ch, n + 1, -dw, dh);
      break;
    case 29:
      f.Add(w, 2 * h, -cw, -h, n + 1, -dw, -dh);
      f.Add(2 * w, h, -(w + cw), -ch, n + 1, -dw, -dh);
      break;
    case 30:
      f.Add(0, 2 * h, cw, -h, n + 1, dw, -dh);
      f.Add(-w, h, w + cw, -ch, n + 1, dw, -dh);
      break;
    case 31:
      f.Add(0, 0, cw2, h, n, dw2, 0);
      f.Add(w, 0, -cw2, h, n + 1, -dw2, 0);
      break;
    case 32:
      f.Add(w2, 0, cw2, h, n, dw2, 0);
      f.Add(w2, 0, -cw2, h, n + 1, -dw2, 0);
      break;
    // Four half-size rectangles start diagonally outside the corners; n moves bring each onto its
    // own quadrant.
    case 33:
      f.Add(-w2, -h2, w2, h2, n + 1, dw2, dh2);
      f.Add(w + w2, h + h2, -w2, -h2, n + 1, -dw2, -dh2);
      f.Add(w + w2, -h2, -w2, h2, n + 2, -dw2, dh2);
      f.Add(-w2, h + h2, w2, -h2, n + 2, dw2, -dh2);
      break;
    // Each quadrant is wiped in its own direction: right, down, left and up, clockwise from the
    // top left.
    case 34: {
      const int32_t halfW = Ceil(w / 2.0), halfH = Ceil(h / 2.0);
      f.Add(0, 0, cw2, halfH, n + 1, dw2, 0);
      f.Add(w2, 0, halfW, ch2, n + 1, 0, dh2);
      f.Add(w, h2, cw2, halfH, n + 1, -dw2, 0);
      f.Add(0, h, halfW, ch2, n + 1, 0, -dh2);
      break;
    }
    case 35:
      for (int32_t i = 0; i < 10; ++i) {
        const int32_t x = RoundEven(i * double(w) / 10);
        if (i % 2 == 0)
          f.Add(x, 0, tenthW, ch, n, 0, dh);
        else
          f.Add(x, h, tenthW, -ch, n + 1, 0, -dh);
      }
      break;
    // Each column starts half a height above the one before and gets n / 2 more steps, which makes
    // a staircase. With n = 64 the last column takes 9 * 32 + 64 = 352 steps.
    case 36:
      for (int32_t k = 0; k < 10; ++k)
        f.Add(RoundEven(k * double(w) / 10), RoundEven(-0.5 * h * k), tenthW, ch, k * (n / 2) + n,
              0, dh);
      break;
    case 37:
      for (int32_t i = 0; i < 10; ++i) {
        const int32_t y = RoundEven(i * double(h) / 10);
        if (i % 2 == 0)
          f.Add(0, y, cw, tenthH, n, dw, 0);
        else
          f.Add(w, y, -cw, tenthH, n + 1, -dw, 0);
      }
      break;
    case 38:
      for (int32_t k = 0; k < 10; ++k)
        f.Add(RoundEven(-0.5 * w * k), RoundEven(k * double(h) / 10), cw, tenthH, k * (n / 2) + n,
              dw, 0);
      break;
    case 39:
      f.Add(0, 0, w2, ch, n, 0, dh);
      f.Add(w2, h, w, -ch, n + 1, 0, -dh);
      break;
    case 40:
      f.Add(0, 0, cw, h2, n, dw, 0);
      f.Add(w, h2, -cw, h, n + 1, -dw, 0);
      break;
    // Rows from the left and from the right meet on a diagonal, because the steps grow more slowly
    // than the starting distance. For w = 640 and n = 64, row 4 runs from -640 in 102 steps of 10
    // to 380, and its partner, a = 7, from 1600 in 122 steps to 380. Row 0 is crossed from the
    // left alone.
    case 41: {
      const int32_t width = Ceil(dw + 1);
      for (int32_t k = 0; k < 10; ++k)
        f.Add(RoundEven(-0.25 * w * k), k * h / 10, width, tenthH, RoundEven(n + 0.15 * n * k), dw,
              0);
      for (int32_t a = 1; a <= 10; ++a)
        f.Add(RoundEven(a * double(w) - 0.75 * w * (a - 1)), (11 - a) * h / 10, -width, tenthH,
              RoundEven(n + 0.15 * n * (a - 1)), -dw, 0);
      break;
    }
    // The same meeting as in 41 with the axes exchanged: columns from the top against columns from
    // the bottom.
    case 42: {
      const int32_t height = Ceil(dh + 1);
      for (int32_t k = 0; k < 10; ++k)
        f.Add(k * w / 10, RoundEven(-0.25 * h * k), tenthW, height, RoundEven(n + 0.15 * n * k), 0,
              dh);
      for (int32_t a = 1; a <= 10; ++a)
        f.Add((11 - a) * w / 10, RoundEven(a * double(h) - 0.75 * h * (a - 1)), tenthW, -ch,
              RoundEven(n + 0.15 * n * (a - 1)), 0, -dh);
      break;
    }
    // Both combs run at once; one covers the left half of each cell, the other the right half.
    case 43:
      f.Add(0, 0, Ceil(w / (2.0 * mW)), h, mW, double(w) / mW, 0);
      f.Add(w, 0, -Ceil(w / (2.0 * mW)), h, mW, -double(w) / mW, 0);
      break;
    case 44:
      f.Add(0, 0, w, Ceil(h / (2.0 * mH)), mH, 0, double(h) / mH);
      f.Add(0, h, w, -Ceil(h / (2.0 * mH)), mH, 0, -double(h) / mH);
      break;
    // Here the second comb starts at 2 * w, so it enters only when the first has crossed.
    case 45:
      f.Add(0, 0, Ceil(w / (2.0 * mW)), h, mW, double(w) / mW, 0);
      f.Add(2 * w, 0, -Ceil(w / (2.0 * mW) + 1), h, 2 * mW, -double(w) / mW, 0);
      break;
    case 46:
      f.Add(0, 0, w, Ceil(h / (2.0 * mH)), mH, 0, double(h) / mH);
      f.Add(0, 2 * h, w, -Ceil(h / (2.0 * mH) + 1), 2 * mH, 0, -double(h) / mH);
      break;
    case 47: AddLines(f, Line::L, Line::L2, w, h, n); break;
    case 48: AddLines(f, Line::R, Line::R2, w, h, n); break;
    case 49: AddLines(f, Line::L, Line::R2, w, h, n); break;
    case 50: AddLines(f, Line::R, Line::L2, w, h, n); break;
    case 51: AddLines(f, Line::L, Line::R, w, h, n); break;
    case 52: AddLines(f, Line::U, Line::U2, w, h, n); break;
    case 53: AddLines(f, Line::D, Line::D2, w, h, n); break;
    case 54: AddLines(f, Line::U, Line::D2, w, h, n); break;
    case 55: AddLines(f, Line::D, Line::U2, w, h, n); break;
    case 56: AddLines(f, Line::U, Line::D, w, h, n); break;
    // Both directions step by the height's bound so that they end together.
    case 57: AddCrossLines(f, false, true, w, h, mH); break;
    case 58: AddCrossLines(f, false, false, w, h, mH); break;
    case 59: AddCrossLines(f, true, true, w, h, mH); break;
    case 60: AddCrossLines(f, true, false, w, h, mH); break;
    // One column after another: column j starts j - 1 heights further out. With n = 64, m is 21,
    // so column 3 needs 42 moves to reach the picture, and the whole effect takes 10 * 21 + 1 =
    // 211 steps.
    case 61: {
      const int32_t m = std::max(4, n / 3);
      for (int32_t j = 1; j <= 10; ++j) {
        const int32_t x = RoundEven((j - 1) * double(w) / 10);
        if (j % 2 == 1)
          f.Add(x, -(j - 1) * h, tenthW, Ceil(double(h) / m), j * m, 0, double(h) / m);
        else
          f.Add(x, j * h, tenthW, -Ceil(double(h) / m), j * m + 1, 0, -double(h) / m);
      }
      break;
    }
    case 62: {
      const int32_t m = std::max(4, n / 3);
      for (int32_t i = 1; i <= 10; ++i) {
        const int32_t y = RoundEven((i - 1) * double(h) / 10);
        if (i % 2 == 1)
          f.Add(-(i - 1) * w, y, Ceil(double(w) / m), tenthH, i * m, double(w) / m, 0);
        else
          f.Add(i * w, y, -Ceil(double(w) / m), tenthH, i * m + 1, -double(w) / m, 0);
      }
      break;
    }
    // Four passes each cover a quarter of every cell. With 640 x 480 and n = 64, m is 16, a cell
    // is 40 wide and c is 10; pass k = 2 arrives at x = 20 after 32 moves and covers 20 to 30, 60
    // to 70 and so on.
    case 63: {
      // The height bounds M even for this horizontal member.
      const int32_t m = std::max(1, std::min(n / 4, h / 4));
      const int32_t c = Ceil(double(w) / m / 4);
      for (int32_t k = 0; k < 4; ++k) f.Add(k * c - k * w, 0, c, h, (k + 1) * m, double(w) / m, 0);
      break;
    }
    case 64: {
      const int32_t m = std::max(1, std::min(n / 4, h / 4));
      const int32_t c = Ceil(double(h) / m / 4);
      for (int32_t k = 0; k < 4; ++k) f.Add(0, k * c - k * h, w, c, (k + 1) * m, 0, double(h) / m);
      break;
    }
    default: return false;
  }
  return true;
}

}  // namespace

void RunUnfold(PaintTarget& target, int member) {
  const int32_t n = target.FrameCount;
  if (n < 1) return;  // every movement divides by the frame count
  Folds folds(target.PictureWidth, target.PictureHeight);
  // An unknown member leaves before StartFrame, so no frame is begun.
  if (!SetUp(folds, member, target.PictureWidth, target.PictureHeight, n)) return;
  for (;;) {
    target.StartFrame();
    bool more = false;
    // Every rectangle must be stepped in every frame, even once more is true, or the delayed ones
    // would fall behind.
    for (TFold& fold : folds.All()) {
      if (fold.Step()) more = true;
      // A finished rectangle repaints its last rectangle; that keeps one
      // paint per rectangle per frame.
      fold.PaintStep(target);
    }
    // Tested after painting, so the last positions are still shown, and no frame period is waited
    // out after them.
    if (!more || target.StopRequested()) break;
    target.WaitFrame();
  }
}

}  // namespace saver
