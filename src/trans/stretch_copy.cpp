#include "trans/stretch_copy.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SAVER_X86 1
#endif

#include "base/row_split.h"

namespace saver {
namespace {

constexpr uint32_t kUnwritten = 0;  // RGB32 pixels the engine writes are opaque
constexpr int64_t kSplitPixels = 512 * 1024;
constexpr int64_t kSmallPixels = 32 * 1024;

void PainterCopy(QImage& target, const QRect& targetRect, const QImage& source,
                 const QRect& sourceRect, const QRect& clip) {
  QPainter p(&target);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setClipRect(clip);
  p.drawImage(targetRect, source, sourceRect);
}

// Which source column (or row) the engine picks for each target column (or
// row) of `span` pixels from `start`: it is asked to stretch an image of
// indices along one axis, one pixel across. The engine's stepping along one
// axis does not depend on the other, so this is the mapping of the real
// copy. kUnwritten marks what it leaves alone.
std::vector<uint32_t> AxisMap(int32_t sourceLength, int32_t targetLength, int32_t targetPos,
                              int32_t targetSize, int32_t sourcePos, int32_t sourceSize,
                              int32_t clipPos, int32_t clipSize) {
  QImage indices(sourceLength, 1, QImage::Format_RGB32);
  auto* in = reinterpret_cast<uint32_t*>(indices.scanLine(0));
  for (int32_t i = 0; i < sourceLength; ++i) in[i] = 0xff000000u | uint32_t(i);
  QImage out(targetLength, 1, QImage::Format_RGB32);
  // Not fill(): it makes RGB32 pixels opaque.
  std::memset(out.bits(), 0, size_t(out.sizeInBytes()));
  static_assert(kUnwritten == 0);
  {
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setClipRect(QRect(clipPos, 0, clipSize, 1));
    p.drawImage(QRect(targetPos, 0, targetSize, 1), indices, QRect(sourcePos, 0, sourceSize, 1));
  }
  const auto* o = reinterpret_cast<const uint32_t*>(out.constScanLine(0));
  return std::vector<uint32_t>(o, o + targetLength);
}

// The written part [first, last) of a map, or false when it has holes.
bool WrittenSpan(const std::vector<uint32_t>& map, int32_t& first, int32_t& last) {
  const auto written = [](uint32_t v) { return v != kUnwritten; };
  first = int32_t(std::find_if(map.begin(), map.end(), written) - map.begin());
  last = int32_t(map.rend() - std::find_if(map.rbegin(), map.rend(), written));
  if (first >= last) {
    first = last = 0;
    return true;
  }
  return std::all_of(map.begin() + first, map.begin() + last, written);
}

#ifdef SAVER_X86
__attribute__((target("avx2"))) int32_t GatherRowAvx2(const uint32_t* src, const int32_t* columns,
                                                      uint32_t* out, int32_t n) {
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), idx, 4));
  }
  return x;
}
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

void StretchCopy(QImage& target, const QRect& targetRect, const QImage& source,
                 const QRect& sourceRect, const QRect& clip) {
  // Mirrored or empty rectangles are the painter's business.
  if (!targetRect.isValid() || !sourceRect.isValid() ||
      target.format() != QImage::Format_RGB32 || source.format() != QImage::Format_RGB32 ||
      targetRect.size() == sourceRect.size() || source.width() >= 0xffffff ||
      source.height() >= 0xffffff) {
    PainterCopy(target, targetRect, source, sourceRect, clip);
    return;
  }
  const QRect bounds = clip & target.rect();
  const QRect visible = bounds & targetRect.normalized();
  if (visible.isEmpty()) return;
  // Small pieces: reading the mapping back costs more than it saves.
  if (int64_t(visible.width()) * visible.height() < kSmallPixels) {
    PainterCopy(target, targetRect, source, sourceRect, clip);
    return;
  }
  const std::vector<uint32_t> columns =
      AxisMap(source.width(), target.width(), targetRect.x(), targetRect.width(), sourceRect.x(),
              sourceRect.width(), bounds.x(), bounds.width());
  const std::vector<uint32_t> rows =
      AxisMap(source.height(), target.height(), targetRect.y(), targetRect.height(),
              sourceRect.y(), sourceRect.height(), bounds.y(), bounds.height());
  int32_t x0, x1, y0, y1;
  if (!WrittenSpan(columns, x0, x1) || !WrittenSpan(rows, y0, y1)) {
    PainterCopy(target, targetRect, source, sourceRect, clip);
    return;
  }
  if (x0 >= x1 || y0 >= y1) return;
  std::vector<int32_t> from(size_t(x1 - x0));
  for (int32_t x = x0; x < x1; ++x) from[size_t(x - x0)] = int32_t(columns[size_t(x)] & 0xffffff);
  const bool oneColumn = std::all_of(from.begin(), from.end(), [&](int32_t c) { return c == from[0]; });
  const auto sourceRow = [&](int32_t y) { return int32_t(rows[size_t(y)] & 0xffffff); };

  uchar* bits = target.bits();  // detaches once, not per band
  const qsizetype stride = target.bytesPerLine();
  const int32_t n = x1 - x0;
  SplitRows(y0, y1, n, kSplitPixels, [&](int32_t top, int32_t bottom) {
    for (int32_t y = top; y < bottom; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(bits + y * stride) + x0;
      // A row the stretch repeats is the row above it again.
      if (y > top && sourceRow(y) == sourceRow(y - 1)) {
        std::memcpy(out, reinterpret_cast<const uint32_t*>(bits + (y - 1) * stride) + x0,
                    size_t(n) * 4);
        continue;
      }
      const auto* src = reinterpret_cast<const uint32_t*>(source.constScanLine(sourceRow(y)));
      if (oneColumn) {
        std::fill_n(out, n, src[from[0]]);
        continue;
      }
      int32_t x = 0;
#ifdef SAVER_X86
      if (kHasAvx2) x = GatherRowAvx2(src, from.data(), out, n);
#endif
      for (; x < n; ++x) out[x] = src[from[size_t(x)]];
    }
  });
}

}  // namespace saver
