// A show of many items: reading its records against a plain read of the
// same bytes, per item and for 2 000, 20 000 and 200 000 items, and what
// one change of the item order costs with 20 000 items: in each order, at
// the show's first choice and at the start of a random order's new round.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "package/package_reader.h"
#include "package/package_writer.h"
#include "slideshow/sequencing.h"

#include "ratio_report.h"

using namespace saver;

namespace {

// A packaged file of `items` items, every one with a caption and its own
// few bytes, as a builder makes of a photo folder.
struct ShowFile {
  std::string path;
  int64_t recordsAt = 0;  // where the item records begin
  int64_t recordBytes = 0;

  explicit ShowFile(int items) {
    path = (std::filesystem::temp_directory_path() /
            ("saver-records-" + std::to_string(getpid()) + "-" + std::to_string(items) + ".scr"))
               .string();
    PackageContent c;
    c.strings.title() = "Many Items";
    c.items.resize(size_t(items));
    for (int i = 0; i < items; ++i) {
      ItemRecord& r = c.items[size_t(i)].record;
      r.extension = ".jpg";
      r.captionFontName = "Verdana";
      r.captionText = "Holiday 2024, picture " + std::to_string(i);
      c.items[size_t(i)].data = {Bytes(16, uint8_t(i)), false};
    }
    const Bytes package = BuildPackage(c);
    Bytes file(4096, 0);  // stands in for the player
    file.insert(file.end(), package.begin(), package.end());
    WriteFileBytes(path, file);
    Package p;
    if (!ReadPackageFile(path, p, false)) return;
    recordsAt = p.SectionStart(Section::ItemRecords);
    recordBytes = int64_t(items) * kItemRecordSize;
  }
  ~ShowFile() { std::remove(path.c_str()); }
};

ShowFile& File(int items) {
  static std::map<int, std::unique_ptr<ShowFile>> files;
  auto& f = files[items];
  if (!f) f = std::make_unique<ShowFile>(items);
  return *f;
}

void PerItem(benchmark::State& state, int items) {
  state.counters["per_item"] = benchmark::Counter(
      double(state.iterations()) * items,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the show reads before its first picture: header, strings and records.
void BM_ReadRecords(benchmark::State& state) {
  const int items = int(state.range(0));
  const ShowFile& f = File(items);
  for (auto _ : state) {
    Package p;
    if (!ReadPackageFile(f.path, p, true) || p.items.size() != size_t(items)) {
      state.SkipWithError("the package did not read");
      return;
    }
    benchmark::DoNotOptimize(p.items.data());
  }
  PerItem(state, items);
}

// The baseline: the item records' bytes with one plain read into a buffer.
void BM_ReadBytes(benchmark::State& state) {
  const int items = int(state.range(0));
  const ShowFile& f = File(items);
  Bytes buffer(size_t(f.recordBytes));
  for (auto _ : state) {
    const int fd = open(f.path.c_str(), O_RDONLY);
    const ssize_t n = pread(fd, buffer.data(), buffer.size(), f.recordsAt);
    close(fd);
    if (n != ssize_t(buffer.size())) {
      state.SkipWithError("short read");
      return;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  PerItem(state, items);
}

RandomBelow WindowRandom() {
  auto engine = std::make_shared<std::mt19937>(5);
  return [engine](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(*engine); };
}

// One change of the item order as the window makes it, with its random
// source, averaged over whole rounds.
void BM_ItemOrderChange(benchmark::State& state) {
  ItemSequencer seq({20000, int32_t(state.range(0)), false}, WindowRandom());
  benchmark::DoNotOptimize(seq.StartShow());
  for (auto _ : state) {
    benchmark::DoNotOptimize(seq.ChooseNextCounter());
    benchmark::DoNotOptimize(seq.ItemCounter());
  }
}

// The show's first choice in a random order: the one change that deals
// every item at once (later rounds are dealt ahead, a few swaps a pick).
void BM_ItemOrderDeal(benchmark::State& state) {
  const RandomBelow random = WindowRandom();
  for (auto _ : state) {
    ItemSequencer seq({20000, kOrderRandom, false}, random);
    benchmark::DoNotOptimize(seq.StartShow());
  }
}

// The change that starts a new round of the random order, its deal made
// ahead during the round before.
void BM_ItemOrderNewRound(benchmark::State& state) {
  constexpr int32_t kItems = 20000;
  ItemSequencer seq({kItems, kOrderRandom, false}, WindowRandom());
  benchmark::DoNotOptimize(seq.StartShow());
  for (auto _ : state) {
    for (int32_t i = 1; i < kItems; ++i) benchmark::DoNotOptimize(seq.ChooseNextCounter());
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(seq.ChooseNextCounter());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

BENCHMARK(BM_ReadRecords)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemOrderChange)
    ->ArgName("order")
    ->Arg(kOrderSequential)
    ->Arg(kOrderRandom)
    ->Arg(kOrderShuffle)
    ->Iterations(200000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemOrderDeal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemOrderNewRound)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return saver::bench::RunWithRatios(argc, argv, [](const saver::bench::RatioReport& r) {
    r.TimeRatio("records ratio, reading 20 000 items' records / plain read of their bytes",
                "BM_ReadRecords/20000/real_time", "BM_ReadBytes/20000/real_time", "<= 3");
    for (const char* n : {"2000", "200000"}) {
      const std::string what = std::string("records ratio at ") + n + " items";
      r.TimeRatio(what.c_str(), std::string("BM_ReadRecords/") + n + "/real_time",
                  std::string("BM_ReadBytes/") + n + "/real_time", "(the curve)");
    }
  });
}
