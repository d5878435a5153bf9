// Full-screen pictures on Linux.
// Implements: image memory in huge-page-aligned blocks the kernel may back
// with transparent huge pages. Leaves out: nothing else is special here.
#include <malloc.h>
#include <sys/mman.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

void ReleaseImageRows(QImage& image, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, image.height());
  if (image.isNull() || first >= last) return;
  static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
  // Not bits(): a shared image would be copied whole first.
  const auto base = reinterpret_cast<uintptr_t>(image.constBits());
  const auto stride = uintptr_t(image.bytesPerLine());
  const uintptr_t from = (base + uintptr_t(first) * stride + page - 1) / page * page;
  const uintptr_t to = (base + uintptr_t(last) * stride) / page * page;
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace saver
