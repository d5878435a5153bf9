// Drawing helpers of the composed frame.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>

namespace saver {

// A 0x00BBGGRR colour value; system-colour codes (high byte 0x80) map to
// black, the window colour of a full-screen show.
QColor ColorFromRef(uint32_t ref);

// Draws the picture scaled (bilinear) into rect of the frame, cut by the
// mask's blue channel when a mask is given. makeOpaque drops the picture's
// alpha first (every picture but a GIF).
void DrawPictureInRect(const QImage& picture, QImage& frame, const QRect& rect, bool makeOpaque,
                       const QImage* mask);

}  // namespace saver
