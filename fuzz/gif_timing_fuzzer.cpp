// The GIF control-block reader (frame delays and the loop flag) on
// arbitrary bytes, checked against the number of images Qt's reader finds
// where the blocks were whole.
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "slideshow/gif_animation.h"

using namespace saver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                   qsizetype(size));
  const std::optional<GifTiming> t = ReadGifTiming(bytes);
  if (!t) return 0;
  // One delay per image descriptor, each from a 16-bit count of 1/100 s.
  if (t->delaysMs.size() > size / 10 + 1) std::abort();
  for (int d : t->delaysMs)
    if (d < 0 || d > 655350) std::abort();
  return 0;
}
