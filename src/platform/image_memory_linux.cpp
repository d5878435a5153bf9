// Full-screen pictures on Linux.
// Implements: image memory in huge-page-aligned blocks the kernel may back
// with transparent huge pages. Leaves out: nothing else is special here.
#include <sys/mman.h>

#include <cstdlib>

#include "platform/image_memory.h"

namespace saver {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

QImage NewImage(QSize size, QImage::Format format) {
  const bool wide = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                    format == QImage::Format_ARGB32_Premultiplied;
  if (!wide || size.isEmpty()) return QImage(size, format);
  const size_t bytesPerLine = size_t(size.width()) * 4;
  const size_t bytes = bytesPerLine * size_t(size.height());
  // Small pictures fault little; a huge page would waste more than it saves.
  if (bytes < 2 * kHugePage || bytesPerLine > size_t(INT32_MAX)) return QImage(size, format);
  const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* data = std::aligned_alloc(kHugePage, length);
  if (!data) return QImage(size, format);
  madvise(data, length, MADV_HUGEPAGE);
  QImage image(
      static_cast<uchar*>(data), size.width(), size.height(), qsizetype(bytesPerLine), format,
      [](void* p) { std::free(p); }, data);
  return image;
}

}  // namespace saver
