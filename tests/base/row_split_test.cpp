// Bands of rows over the worker threads: every row once, whoever calls.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/row_split.h"

namespace saver {
namespace {

// Counts each row's visits; the bands must cover [top, bottom) exactly.
struct RowCounts {
  explicit RowCounts(int n) : visits(size_t(n)) {}
  void Visit(int32_t from, int32_t to) {
    for (int32_t y = from; y < to; ++y) visits[size_t(y)].fetch_add(1);
  }
  bool EachOnce(int32_t top, int32_t bottom) const {
    for (size_t y = 0; y < visits.size(); ++y)
      if (visits[y].load() != (int32_t(y) >= top && int32_t(y) < bottom ? 1 : 0)) return false;
    return true;
  }
  std::vector<std::atomic<int>> visits;
};

TEST(SplitRows, EveryRowOnceFromManyCallersAndFromInsideABand) {
  const struct {
    int32_t top, bottom;
    int64_t width, minPixels;
  } cases[] = {{0, 1080, 1920, 0}, {7, 70, 10, 0}, {0, 63, 1920, 0}, {100, 900, 4, 1 << 20}};
  for (const auto& k : cases) {
    RowCounts rows(1200);
    SplitRows(k.top, k.bottom, k.width, k.minPixels,
              [&](int32_t a, int32_t b) { rows.Visit(a, b); });
    EXPECT_TRUE(rows.EachOnce(k.top, k.bottom)) << k.top << ".." << k.bottom;
  }

  // Several threads at once, each band splitting its rows again: every
  // batch ends with its own rows, and a band that waits on its inner bands
  // does not hold up the others.
  std::vector<RowCounts> perCaller;
  for (int i = 0; i < 4; ++i) perCaller.emplace_back(1024);
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        RowCounts& rows = perCaller[size_t(i)];
        for (auto& v : rows.visits) v = 0;
        SplitRows(0, 1024, 64, 0, [&](int32_t a, int32_t b) {
          SplitRows(a, b, 64, 0, [&](int32_t c, int32_t d) { rows.Visit(c, d); });
        });
        if (!rows.EachOnce(0, 1024)) return;
      }
    });
  for (auto& t : callers) t.join();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(perCaller[size_t(i)].EachOnce(0, 1024)) << "caller " << i;
}

}  // namespace
}  // namespace saver
