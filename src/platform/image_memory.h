// Frame-sized pictures with their pixels in huge pages where the system
// offers them: a fresh 4 KiB page costs a fault, and a full-screen picture
// has thousands of them, which is most of what showing a photo costs.
#pragma once

#include <QImage>

namespace saver {

// An uninitialised image of a 32-bit format (others get a plain QImage).
QImage NewImage(QSize size, QImage::Format format);

}  // namespace saver
