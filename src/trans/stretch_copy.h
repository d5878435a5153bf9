// A stretched copy of one RGB32 image's rectangle into another: the pixels
// the raster engine's nearest-pixel drawImage gives (source composition, a
// rectangular clip, no smoothing), in a fraction of its time and shared
// between the row-band threads.
#pragma once

#include <QImage>
#include <QRect>

namespace saver {

// Copies sourceRect of source onto targetRect of target, stretched when the
// sizes differ, writing nothing outside clip. Other formats and plain copies
// go to QPainter itself.
void StretchCopy(QImage& target, const QRect& targetRect, const QImage& source,
                 const QRect& sourceRect, const QRect& clip);

}  // namespace saver
