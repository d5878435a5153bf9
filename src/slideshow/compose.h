// Drawing helpers of the composed frame.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>

#include "base/colour.h"

namespace saver {

// Draws the picture scaled (bilinear) into rect of the frame, cut by the
// mask's blue channel when a mask is given. makeOpaque drops the picture's
// alpha first (every picture but a GIF).
void DrawPictureInRect(const QImage& picture, QImage& frame, const QRect& rect, bool makeOpaque,
                       const QImage* mask);

// Draws an opaque picture into rect of the frame while its rows are still
// being decoded: each call draws the frame rows that the rows decoded so
// far complete, in the same bands and with the same pixels as
// DrawPictureInRect without a mask. The picture's rows above the ones the
// remaining frame rows read can then be given back.
class RowwiseDraw {
 public:
  RowwiseDraw(QImage& frame, const QRect& rect, int pictureHeight);
  // Rows [0, decoded) of picture (its full height) hold their final pixels;
  // returns the first picture row a frame row not yet drawn may read.
  int RowsDecoded(const QImage& picture, int decoded);
  // Every frame row inside the rectangle is drawn.
  bool Done() const { return next_ >= end_; }

 private:
  // The picture rows that frame row y reads, with a margin for the
  // painter's rounding.
  int FirstRowRead(int y) const;
  int LastRowRead(int y) const;

  QImage& frame_;
  QRect rect_;
  int pictureHeight_;
  int next_, end_;  // frame rows [next_, end_) are still to be drawn
};

// Gives back the calling thread's work layers (kept between masked pictures).
void ReleaseWorkLayers();

}  // namespace saver
