#include "base/row_split.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace saver {

namespace {

// Band workers of our own rather than Qt's pool: bands and their ends pass
// through a standard mutex, a hand-over ThreadSanitizer can see (Qt's pool
// and semaphore use futexes it cannot, so every band showed as a race).
class BandWorkers {
 public:
  using Rows = std::function<void(int32_t from, int32_t to)>;

  struct Batch {
    const Rows* rows = nullptr;
    int left = 0;  // bands not yet ended, under the lock
  };

  explicit BandWorkers(int count) {
    for (int i = 0; i < count; ++i) std::thread([this] { Serve(); }).detach();
  }

  // Queues the bands, runs `own` on the calling thread, then any band no
  // worker has taken yet, and returns once every band has ended.
  void Run(Batch& batch, const std::vector<std::pair<int32_t, int32_t>>& bands,
           std::pair<int32_t, int32_t> own) {
    {
      std::lock_guard lock(mutex_);
      batch.left = int(bands.size());
      for (const auto& b : bands) queue_.push_back({&batch, b.first, b.second});
    }
    wake_.notify_all();
    (*batch.rows)(own.first, own.second);
    std::unique_lock lock(mutex_);
    for (;;) {
      const auto mine =
          std::find_if(queue_.begin(), queue_.end(), [&](const Band& b) { return b.batch == &batch; });
      if (mine == queue_.end()) break;
      const Band band = *mine;
      queue_.erase(mine);
      RunBand(band, lock);
    }
    ended_.wait(lock, [&] { return batch.left == 0; });
  }

 private:
  struct Band {
    Batch* batch;
    int32_t from, to;
  };

  void RunBand(const Band& band, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    (*band.batch->rows)(band.from, band.to);
    lock.lock();
    if (--band.batch->left == 0) ended_.notify_all();
  }

  // The workers live as long as the program: they wait, idle, at its exit.
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      const Band band = queue_.front();
      queue_.pop_front();
      RunBand(band, lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, ended_;
  std::deque<Band> queue_;
};

int32_t BandCount() {
  static const int32_t bands = std::clamp(QThread::idealThreadCount(), 1, 8);
  return bands;
}

BandWorkers& Workers() {
  // Never destroyed: a worker may still be waiting for work at exit.
  static BandWorkers* workers = new BandWorkers(BandCount() - 1);
  return *workers;
}

}  // namespace

void SplitRows(int32_t top, int32_t bottom, int64_t width, int64_t minPixels,
               const std::function<void(int32_t from, int32_t to)>& rows) {
  const int32_t count = bottom - top;
  if (count <= 0) return;
  const int32_t bands = BandCount();
  if (bands == 1 || count < 64 || width * count < minPixels) {
    rows(top, bottom);
    return;
  }
  const int32_t step = (count + bands - 1) / bands;
  std::vector<std::pair<int32_t, int32_t>> others;
  for (int32_t y0 = top + step; y0 < bottom; y0 += step)
    others.emplace_back(y0, std::min(bottom, y0 + step));
  BandWorkers::Batch batch;
  batch.rows = &rows;
  Workers().Run(batch, others, {top, std::min(bottom, top + step)});
}

}  // namespace saver
