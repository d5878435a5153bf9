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

// Gives back the calling thread's work layers (kept between masked pictures).
void ReleaseWorkLayers();

}  // namespace saver
