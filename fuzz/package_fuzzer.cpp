// Feeds arbitrary bytes as a packaged file through reading and the
// extraction of every entry into the scratch folder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "package/extract.h"
#include "package/package_reader.h"
#include "package/package_writer.h"

using namespace saver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = GetScratchFolder() + "fuzz-input-" + std::to_string(getpid());
  WriteFileBytes(input, Bytes(data, data + size));
  Package p;
  if (ReadPackageFile(input, p, true) != ReadStatus::Ok) return 0;
  const std::string out = ScratchFile(kScratchItem, ".OUT");
  auto extract = [&](int64_t pos, const EntryLocation& e) {
    ExtractEntry(input, out, e.packed(), pos, e.packedSize, e.dataSize);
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
  std::remove(out.c_str());
  return 0;
}
