// Entry extraction against its baselines, measured in the same run:
// packed entries against a plain zlib inflate of the same stream into
// memory, raw entries against a one-shot file copy of the same size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "package/extract.h"
#include "package/package_writer.h"
#include "platform/scratch_folder.h"

#include "ratio_report.h"

using namespace saver;

namespace {

constexpr size_t kEntrySize = 20 << 20;

struct Fixture {
  std::string dir, source, out;
  Bytes data, packed;
  int64_t rawOffset = 0, packedOffset = 0;

  Fixture() {
    dir = GetScratchFolder();
    source = dir + "bench-source.bin";
    out = dir + "bench-out.bin";
    // Picture-like bytes: smooth ramps with some noise, so deflate has work.
    data.resize(kEntrySize);
    std::mt19937 gen(7);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i / 3 % 256) + (gen() % 8));
    packed = Deflate(data);
    Bytes file(4096, 0);
    rawOffset = int64_t(file.size());
    file.insert(file.end(), data.begin(), data.end());
    packedOffset = int64_t(file.size());
    file.insert(file.end(), packed.begin(), packed.end());
    WriteFileBytes(source, file);
  }
  ~Fixture() { RemoveScratchFolder(); }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_InflateToMemory(benchmark::State& state) {
  Fixture& f = F();
  Bytes out(f.data.size());
  for (auto _ : state) {
    uLongf len = uLongf(out.size());
    uncompress(out.data(), &len, f.packed.data(), uLong(f.packed.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
}

void BM_ExtractPacked(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state)
    ExtractEntry(f.source, f.out, true, f.packedOffset, int64_t(f.packed.size()),
                 int64_t(f.data.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
}

// The fastest plain copy: one read of the whole range, one write.
void BM_FileCopyOneShot(benchmark::State& state) {
  Fixture& f = F();
  Bytes buf(f.data.size());
  for (auto _ : state) {
    std::ifstream in(f.source, std::ios::binary);
    in.seekg(f.rawOffset);
    in.read(reinterpret_cast<char*>(buf.data()), std::streamsize(buf.size()));
    std::ofstream o(f.out, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(buf.data()), std::streamsize(buf.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
}

void BM_ExtractRaw(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) ExtractEntry(f.source, f.out, false, f.rawOffset, 0, int64_t(f.data.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
}

BENCHMARK(BM_InflateToMemory)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ExtractPacked)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FileCopyOneShot)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ExtractRaw)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// Prints the throughput ratios of each pair after the usual table.
}  // namespace

int main(int argc, char** argv) {
  // Throughput ratios: the baseline's time over ours.
  return saver::bench::RunWithRatios(argc, argv, [](const saver::bench::RatioReport& r) {
    r.TimeRatio("throughput ratio, packed extraction / zlib inflate to memory",
                "BM_InflateToMemory/min_time:2.000/real_time",
                "BM_ExtractPacked/min_time:2.000/real_time", ">= 0.9");
    r.TimeRatio("throughput ratio, raw extraction / one-shot file copy",
                "BM_FileCopyOneShot/min_time:2.000/real_time",
                "BM_ExtractRaw/min_time:2.000/real_time", ">= 0.5");
  });
}
