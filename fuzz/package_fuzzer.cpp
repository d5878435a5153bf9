// Arbitrary bytes as a packaged file: the header, strings and records are
// read from memory, and every entry the records name is extracted (raw or
// inflated) in memory too.
#include <cstdint>
#include <cstdlib>
#include <algorithm>

#include "package/extract.h"
#include "package/package_reader.h"

using namespace saver;

namespace {

// A few small entries can claim gigabytes; the player extracts one entry at
// a time, so one input is cut off after this much output in all.
constexpr int64_t kOutputBudget = 8 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Package p;
  if (!ReadPackageBytes(data, size, p, true)) return 0;
  // Records past the counts the header gives would mean a reader fault.
  if (p.items.size() != size_t(p.header.itemCount) ||
      p.masks.size() != size_t(p.header.maskCount) ||
      p.sounds.size() != size_t(p.header.soundCount) ||
      p.melodies.size() != size_t(p.header.melodyCount))
    std::abort();
  int64_t budget = kOutputBudget;
  uint32_t sum = 0;
  auto extract = [&](int64_t pos, const EntryLocation& e) {
    if (budget <= 0) return;
    int64_t produced = 0;
    const bool ok = ExtractEntryBytes(data, size, e.packed(), pos, e.packedSize, e.dataSize,
                                      [&](const uint8_t* b, size_t n) {
                                        produced += int64_t(n);
                                        budget -= int64_t(n);
                                        sum += b[0] + b[n - 1];
                                        return budget > 0;
                                      })
                        .ok();
    // Never more than the entry claims; a raw entry that succeeds is whole.
    if (produced > std::max(e.dataSize, 0) || (ok && !e.packed() && produced != e.dataSize))
      std::abort();
  };
  for (const auto& r : p.items) extract(p.EntryPosition(r.entry), r.entry);
  for (const auto& r : p.masks) extract(p.EntryPosition(r.entry), r.entry);
  for (const auto& r : p.sounds) extract(p.EntryPosition(r.entry), r.entry);
  for (const auto& r : p.melodies) extract(p.MelodyPosition(r.entry), r.entry);
  const PackageHeader& h = p.header;
  extract(p.SectionStart(Section::Logo), {0, h.logoSize, h.logoPackedSize});
  extract(p.SectionStart(Section::Background), {0, h.backgroundSize, h.backgroundPackedSize});
  extract(p.SectionStart(Section::ExitBanner), {0, h.exitBannerSize, h.exitBannerPackedSize});
  extract(p.SectionStart(Section::PreviewImage), {0, h.previewImageSize, 0});
  [[maybe_unused]] static volatile uint32_t keep;  // the sum stays computed
  keep = sum;
  return 0;
}
