// Frame-sized pictures with their pixels in huge pages where the system
// offers them: a fresh 4 KiB page costs a fault, and a full-screen picture
// has thousands of them, which is most of what showing a photo costs.
#pragma once

#include <QImage>

namespace saver {

// An uninitialised image of a 32-bit format (others get a plain QImage).
QImage NewImage(QSize size, QImage::Format format);

// Gives the memory of rows [first, last) of an image back to the system
// (whole pages only): a photo decoded row by row and drawn as it comes need
// not hold all its rows at once. The rows' pixels are undefined afterwards;
// reading them does not fault.
void ReleaseImageRows(QImage& image, int first, int last);

// Gives the memory the heap holds free (a decoder's buffers, once it is
// done) back to the system rather than keeping it for later allocations.
void ReturnFreedMemory();

}  // namespace saver
