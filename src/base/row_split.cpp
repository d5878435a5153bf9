#include "base/row_split.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace saver {

void SplitRows(int32_t top, int32_t bottom, int64_t width, int64_t minPixels,
               const std::function<void(int32_t from, int32_t to)>& rows) {
  const int32_t count = bottom - top;
  if (count <= 0) return;
  const int32_t bands = std::clamp(QThread::idealThreadCount(), 1, 8);
  if (bands == 1 || count < 64 || width * count < minPixels) {
    rows(top, bottom);
    return;
  }
  const int32_t step = (count + bands - 1) / bands;
  QSemaphore done;
  int started = 0;
  for (int32_t y0 = top + step; y0 < bottom; y0 += step) {
    const int32_t y1 = std::min(bottom, y0 + step);
    if (QThreadPool::globalInstance()->tryStart([&rows, &done, y0, y1] {
          rows(y0, y1);
          done.release();
        }))
      ++started;
    else
      rows(y0, y1);
  }
  rows(top, std::min(bottom, top + step));
  done.acquire(started);
}

}  // namespace saver
