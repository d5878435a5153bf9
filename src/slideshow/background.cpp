/*
 * Paints the window-sized background and loads the picture that goes on it. ChooseStartBackground
 * writes its random choices into the package header, and the painting functions then read colours
 * and style from there, so it has to run before PaintBackgroundBitmap. That function lays down the
 * desktop copy or a gradient first and the picture last, and RepaintBackgroundForItem does the
 * gradient part again with fresh choices. The patterns all draw through ShapePainter, which takes
 * each step's colour from GradientStep.
 */
#include "slideshow/background.h"

#include <QPainter>
#include <QPoint>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/log_categories.h"
#include "package/extract.h"
#include "platform/image_memory.h"
#include "platform/scratch_folder.h"
#include "slideshow/compose.h"
#include "slideshow/picture_decode.h"

namespace saver {

namespace {

// Coordinates of the real-number patterns are cut toward zero.
int Trunc(double v) { return static_cast<int>(v); }

// Shapes may come with their corners in either order.
QRect BoxOf(int x1, int y1, int x2, int y2) {
  // Built from a point and a size, so the far edges are exclusive: x corners 10 and 4 give left 4
  // and width 6, pixels 4 to 9. Equal corners give an empty box, which ShapePainter skips.
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
               QSize(std::abs(x2 - x1), std::abs(y2 - y1)));
}

// Every shape is one solid fill without an outline; aliased, so a pixel
// belongs to a shape exactly when its centre does.
class ShapePainter {
 public:
  ShapePainter(QImage& target, uint32_t from, uint32_t to) : p_(&target), from_(from), to_(to) {
    p_.setPen(Qt::NoPen);
  }
  // Sets the colour for the shapes that follow, until the next call; call it before drawing any.
  void Step(int32_t i, int32_t n) { colour_ = QColor::fromRgb(GradientStep(from_, to_, i, n)); }
  void Rect(const QRect& r) {
    if (!r.isEmpty()) p_.fillRect(r, colour_);
  }
  void Ellipse(const QRect& box) {
    if (box.isEmpty()) return;
    p_.setBrush(colour_);
    p_.drawEllipse(QRectF(box));
  }
  void Polygon(std::initializer_list<QPoint> points) {
    p_.setBrush(colour_);
    p_.drawPolygon(points.begin(), int(points.size()));
  }

 private:
  QPainter p_;
  uint32_t from_, to_;
  QColor colour_;
};

// Each band starts at the rounded edge where the one before it ended, so there are no gaps or
// overlaps, and the last ends exactly at w or h. Below 256 pixels some bands are empty: with w =
// 100, band 0 runs from 0 to 0 and band 1 from 0 to 1.
void Bands(ShapePainter& s, int w, int h, bool vertical) {
  for (int i = 0; i <= 255; ++i) {
    s.Step(i, 255);
    if (vertical) {
      const int x0 = MulDiv(i, w, 256);
      s.Rect(QRect(x0, 0, MulDiv(i + 1, w, 256) - x0, h));
    } else {
      const int y0 = MulDiv(i, h, 256);
      s.Rect(QRect(0, y0, w, MulDiv(i + 1, h, 256) - y0));
    }
  }
}

// The first ellipse reaches past the area far enough to cover its corners; each later one is
// painted inside it. The edges can cross before the end, which is why BoxOf sorts them: with w =
// 1920 the last step has x1 at 969 and x2 at 954.
void Ellipses(ShapePainter& s, int w, int h) {
  double x1 = -w / 4.0, x2 = w + w / 4.0 + 4, y1 = -h / 4.0, y2 = h + h / 4.0 + 4;
  const double dx = (w / 4.0 + w / 2.0) / 155, dy = (h / 4.0 + h / 2.0) / 155;
  for (int i = 0; i <= 155; ++i) {
    x1 += dx;
    y1 += dy;
    x2 -= dx;
    y2 -= dy;
    s.Step(i, 155);
    s.Ellipse(BoxOf(Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)));
  }
}

// Drawn before the edges move, so step 0 fills the whole area and each later box leaves a ring of
// the one before. With w = 1020 each side moves in 2 pixels a step, and at step 255 both edges
// meet at 510.
void Rectangles(ShapePainter& s, int w, int h) {
  double x1 = 0, y1 = 0, x2 = w, y2 = h;
  const double dx = w / 2.0 / 255, dy = h / 2.0 / 255;
  for (int i = 0; i <= 255; ++i) {
    s.Step(i, 255);
    s.Rect(BoxOf(Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)));
    x1 += dx;
    y1 += dy;
    x2 -= dx;
    y2 -= dy;
  }
}

// Line i and its mirror length - i share step i, so line k shows step
// min(k, length - k).
void ToMiddle(ShapePainter& s, int w, int h, bool rows) {
  const int length = rows ? h : w;
  const int r = length / 2;
  for (int i = 0; i <= r; ++i) {
    s.Step(i, r);
    for (int at : {i, length - i}) {
      if (at < length) s.Rect(rows ? QRect(0, at, w, 1) : QRect(at, 0, 1, h));
    }
  }
}

// Four fans of triangles around the centre. The left and top fans start at the top left corner,
// the right and bottom ones at the bottom right, so neighbouring fans meet in the same colour at
// every corner: the first colour at those two, the second at the others.
void Fans(ShapePainter& s, int w, int h) {
  const QPoint m(w / 2, h / 2);
  for (int i = 0; i <= 255; ++i) {
    const int x1 = MulDiv(i, w, 255), x2 = MulDiv(i + 1, w, 255);
    const int y1 = MulDiv(i, h, 255), y2 = MulDiv(i + 1, h, 255);
    s.Step(i, 255);
    s.Polygon({m, QPoint(0, y1), QPoint(0, y2)});
    s.Polygon({m, QPoint(w, h - y1), QPoint(w, h - y2)});
    s.Polygon({m, QPoint(x1, 0), QPoint(x2, 0)});
    s.Polygon({m, QPoint(w - x1, h), QPoint(w - x2, h)});
  }
}

// The bottom left and top right corners stay fixed while the other two move to the centre. Step 0
// covers the whole area, and the last step shrinks to the line between the fixed corners.
void Diagonal(ShapePainter& s, int w, int h) {
  for (int i = 0; i <= 255; ++i) {
    const int x = MulDiv(i, w / 2, 255), y = MulDiv(i, h / 2, 255);
    s.Step(i, 255);
    s.Polygon({QPoint(x, y), QPoint(0, h), QPoint(w - x, h - y), QPoint(w, 0)});
  }
}

}  // namespace

int32_t MulDiv(int32_t a, int32_t b, int32_t d) {
  if (d == 0) return -1;
  const int64_t n = int64_t(a) * b;
  // The sign is kept apart and the magnitudes divided, so both signs round alike.
  const bool negative = (n < 0) != (d < 0);
  // |n| <= 2^62, so twice it still fits unsigned.
  const uint64_t un = n < 0 ? uint64_t(-(n + 1)) + 1 : uint64_t(n);
  const uint64_t ud = d < 0 ? uint64_t(-int64_t(d)) : uint64_t(d);
  // Adding ud before dividing by 2 * ud adds one half: 5 * 1 / 2 gives (10 + 2) / 4 = 3, and -5
  // gives -3.
  const uint64_t q = (2 * un + ud) / (2 * ud);
  // A negative result may be one larger in magnitude, since -2147483648 still fits. A caller
  // cannot tell the -1 returned here from a true quotient of -1.
  if (q > uint64_t(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0)) return -1;
  return negative ? int32_t(-int64_t(q)) : int32_t(q);
}

QRgb GradientStep(uint32_t colorFrom, uint32_t colorTo, int32_t i, int32_t n) {
  const QColor f = ColorFromRef(colorFrom), t = ColorFromRef(colorTo);
  // The difference may be negative: from 200 to 100, step 1 of 2 adds -50 and gives 150.
  const auto channel = [&](int a, int b) { return (a + MulDiv(i, b - a, n)) & 0xFF; };
  return qRgb(channel(f.red(), t.red()), channel(f.green(), t.green()),
              channel(f.blue(), t.blue()));
}

void PaintGradient(QImage& canvas, int32_t style, uint32_t colorFrom, const IntRect& area,
                   uint32_t colorTo) {
  // Only right and bottom are read, as width and height; the pattern starts at 0,0 whatever left
  // and top hold.
  const int w = area.right, h = area.bottom;
  if (canvas.isNull() || w <= 0 || h <= 0) return;
  // Painted aside and copied in one block, so the canvas never shows a
  // half-drawn pattern.
  QImage bitmap = NewImage(QSize(w, h), QImage::Format_RGB32);
  if (bitmap.isNull()) return;
  // Step 0 of 1 is colorFrom itself, which stays wherever no shape falls.
  bitmap.fill(GradientStep(colorFrom, colorTo, 0, 1));
  {
    // The inner scope ends this painter before the bitmap is drawn onto the canvas.
    ShapePainter s(bitmap, colorFrom, colorTo);
    switch (style) {
      case kGradientTopBottom: Bands(s, w, h, false); break;
      case kGradientEllipses: Ellipses(s, w, h); break;
      case kGradientRectangles: Rectangles(s, w, h); break;
      case kGradientRowsToMiddle: ToMiddle(s, w, h, true); break;
      case kGradientColumnsToMiddle: ToMiddle(s, w, h, false); break;
      case kGradientFans: Fans(s, w, h); break;
      case kGradientDiagonal: Diagonal(s, w, h); break;
      default:
        // 0 and 2; values outside the table (no pattern of their own) too.
        Bands(s, w, h, true);
        break;
    }
  }
  QPainter p(&canvas);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, bitmap);
}

void PaintDesktopCopy(QImage& canvas, const QImage& desktop) {
  if (canvas.isNull() || desktop.isNull()) return;
  QPainter p(&canvas);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, desktop);
}

void PlaceBackgroundPicture(QImage& canvas, int32_t width, int32_t height, int32_t mode,
                            const QImage& picture) {
  if (canvas.isNull() || picture.isNull()) return;
  // This overload only works out the positions; the drawing is done below.
  const BackgroundPlacement place = PlaceBackgroundPicture(width, height, mode, picture.width(),
                                                           picture.height());
  if (!place.unscaledAt.empty()) {
    QPainter p(&canvas);
    for (const IntPoint& at : place.unscaledAt) p.drawImage(at.x, at.y, picture);
  }
  // The canvas is a 32-bit bitmap already: the scaled drawing needs no work copy.
  if (place.scaledInto) {
    const IntRect& r = *place.scaledInto;
    // The picture's alpha is dropped here, and there is no mask.
    DrawPictureInRect(picture, canvas, ToQRect(r), true, nullptr);
  }
}

uint32_t RandomColor(const RandomBelow& random) {
  // Separate statements fix the order of the draws, which an expression combining the calls would
  // not. Draws of 16, 32 and 48 give 0x00302010.
  const uint32_t r = uint32_t(random(256)) & 0xFF;
  const uint32_t g = uint32_t(random(256)) & 0xFF;
  const uint32_t b = uint32_t(random(256)) & 0xFF;
  return r | (g << 8) | (b << 16);
}

uint32_t ChooseStartBackground(PackageHeader& header, const RandomBelow& random) {
  uint32_t window = header.backgroundColor;
  if (header.randomColors) {
    window = RandomColor(random);
    header.backgroundColor = window;
    header.backgroundColor2 = RandomColor(random);
  }
  // Starting at 1 loses no pattern, because style 0 paints the same as 2.
  if (header.randomGradient) header.gradientStyle = 1 + random(8);
  return window;
}

void PaintBackgroundBitmap(QImage& bitmap, const PackageHeader& header, const QImage& desktop,
                           const QImage& picture) {
  if (bitmap.isNull()) return;
  if (header.useDesktopBackground) {
    bitmap.fill(ColorFromRef(header.backgroundColor));
    PaintDesktopCopy(bitmap, desktop);
  } else {
    PaintGradient(bitmap, header.gradientStyle, header.backgroundColor,
                  IntRect{0, 0, bitmap.width(), bitmap.height()}, header.backgroundColor2);
  }
  PlaceBackgroundPicture(bitmap, bitmap.width(), bitmap.height(), header.backgroundPictureMode,
                         picture);
}

bool PlainBackground(const PackageHeader& header, const QImage& picture) {
  // A repaint may bring two different colours before a later item, so that flag rules out a plain
  // background even when the colours are equal now. Random start colours must already be in the
  // header.
  return !header.useDesktopBackground && !header.repaintBackgroundPerItem &&
         header.backgroundColor == header.backgroundColor2 && picture.isNull();
}

bool RepaintBackgroundForItem(QImage& bitmap, PackageHeader& header, const QImage& picture,
                              const RandomBelow& random) {
  // The desktop copy is taken once, before the window covers the screen.
  if (!header.repaintBackgroundPerItem || header.useDesktopBackground) return false;
  if (header.randomColors) {
    header.backgroundColor = RandomColor(random);
    header.backgroundColor2 = RandomColor(random);
  }
  if (header.randomGradient) header.gradientStyle = 1 + random(8);
  // The gradient goes over the old background, so the picture has to be drawn again after it.
  PaintGradient(bitmap, header.gradientStyle, header.backgroundColor,
                IntRect{0, 0, bitmap.width(), bitmap.height()}, header.backgroundColor2);
  PlaceBackgroundPicture(bitmap, bitmap.width(), bitmap.height(), header.backgroundPictureMode,
                         picture);
  return true;
}

QImage LoadBackgroundPicture(const std::string& programFile, const Package& package) {
  const PackageHeader& h = package.header;
  if (h.backgroundPackedSize <= 0) return {};
  const std::string file = ScratchFile(kScratchBackground, h.backgroundExt);
  // A failure is only logged: the null picture returned makes PlaceBackgroundPicture draw nothing,
  // and the show runs on the gradient or desktop alone.
  if (auto r = ExtractEntry(programFile, file, true, package.SectionStart(Section::Background),
                            h.backgroundPackedSize, h.backgroundSize);
      !r) {
    qCInfo(lcLoad, "background picture: %s", r.message().c_str());
    return {};
  }
  QImage picture = DecodePicture(file);
  if (picture.isNull()) qCInfo(lcLoad, "background picture cannot be decoded");
  return picture;
}

}  // namespace saver
