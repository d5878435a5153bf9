// The window-sized background every item is composed on: a two-colour
// gradient in one of eight patterns (or a copy of the desktop), with the
// package's background picture tiled, fitted or centred over it.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

#include "base/random.h"
#include "package/package_reader.h"
#include "slideshow/placement.h"

namespace saver {

// a * b / d computed exactly and rounded to the nearest integer, halves away
// from zero. A zero divisor, or a result beyond 32 bits, gives -1.
int32_t MulDiv(int32_t a, int32_t b, int32_t d);

// Gradient patterns (gradientStyle). 0 and 2 are the same.
inline constexpr int32_t kGradientLeftRight = 0;
inline constexpr int32_t kGradientTopBottom = 1;
inline constexpr int32_t kGradientEllipses = 3;
inline constexpr int32_t kGradientRectangles = 4;
inline constexpr int32_t kGradientRowsToMiddle = 5;
inline constexpr int32_t kGradientColumnsToMiddle = 6;
inline constexpr int32_t kGradientFans = 7;
inline constexpr int32_t kGradientDiagonal = 8;

// Channel c of colour step i of n: from + MulDiv(i, to - from, n), low 8 bits.
QRgb GradientStep(uint32_t colorFrom, uint32_t colorTo, int32_t i, int32_t n);

// Paints the pattern of `style` from colorFrom to colorTo (0x00BBGGRR
// values) over (0, 0, area.right, area.bottom) of the canvas. A style above 8
// (or below 0) paints as style 0.
void PaintGradient(QImage& canvas, int32_t style, uint32_t colorFrom, const IntRect& area,
                   uint32_t colorTo);

// Copies the desktop picture (taken by the caller before the window covers
// the screen) onto the canvas at 0,0.
void PaintDesktopCopy(QImage& canvas, const QImage& desktop);

// Draws the background picture over (0, 0, width, height) of the canvas:
// mode 0 tiles, 1 fits, any other value centres (fitting when too large).
void PlaceBackgroundPicture(QImage& canvas, int32_t width, int32_t height, int32_t mode,
                            const QImage& picture);

// Three random bytes as a 0x00BBGGRR colour, drawn red, green, blue.
uint32_t RandomColor(const RandomBelow& random);

// The random choices of a full-screen start: with randomColors,
// backgroundColor and backgroundColor2 get new colours; with randomGradient,
// gradientStyle becomes 1..8. Returns the window's colour.
uint32_t ChooseStartBackground(PackageHeader& header, const RandomBelow& random);

// Paints the finished background over the whole bitmap: the desktop copy
// when useDesktopBackground is set (the window colour where the copy does not
// reach), else the gradient; then the picture, when not null, by
// backgroundPictureMode.
void PaintBackgroundBitmap(QImage& bitmap, const PackageHeader& header, const QImage& desktop,
                           const QImage& picture);

// Whether the finished background is ColorFromRef(backgroundColor) all over
// for the whole show: a gradient between equal colours, not repainted per
// item, with neither the desktop nor a picture on it. Frames then start
// from the colour itself, and the background needs no frame of its own.
bool PlainBackground(const PackageHeader& header, const QImage& picture);

// Before each item: only with repaintBackgroundPerItem and without
// useDesktopBackground, draws new random colours and style as the header
// asks and repaints the gradient and the picture. Returns whether it did.
bool RepaintBackgroundForItem(QImage& bitmap, PackageHeader& header, const QImage& picture,
                              const RandomBelow& random);

// Unpacks the package's background picture ("SSBG" + backgroundExt, always
// packed) from the program file and decodes it. Null when the package has
// none or it cannot be unpacked or decoded; the scratch file is kept.
QImage LoadBackgroundPicture(const std::string& programFile, const Package& package);

}  // namespace saver
