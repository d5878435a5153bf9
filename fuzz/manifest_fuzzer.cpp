// The package tool's manifest reader on arbitrary JSON, with a folder of a
// few small files to name. A manifest that reads builds a package that the
// player's reader takes back with the same records and strings, and whose
// dump is written without fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "package/package_reader.h"
#include "package/package_writer.h"
#include "project/manifest.h"

using namespace saver;

namespace {

const std::string& Folder() {
  static const std::string dir = [] {
    const std::string d = fuzz::RamFolder();
    const std::pair<const char*, const char*> files[] = {
        {"a.jpg", "\xFF\xD8\xFF\xE0 not much of a photo"},
        {"b.png", "\x89PNG\r\n\x1A\n"},
        {"m.bmp", "BM mask"},
        {"s.wav", "RIFF sound"},
        {"t.mid", "MThd melody"},
        {"logo.gif", "GIF89a logo"},
        {"empty.bmp", ""}};
    for (auto [name, text] : files)
      fuzz::WriteRamFile(d + name, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string json(reinterpret_cast<const char*>(data), size);
  PackageContent content;
  try {
    content = ParseManifest(json, Folder(), "Fuzz");
  } catch (const ManifestError&) {
    return 0;
  }
  Bytes package;
  try {
    package = BuildPackage(content);
  } catch (const PackageWriteError&) {
    return 0;
  }
  Bytes file(100, 'P');  // stands for the player in front of the package
  file.insert(file.end(), package.begin(), package.end());
  Package back;
  if (!ReadPackageBytes(file.data(), file.size(), back, true)) std::abort();
  if (back.items.size() != content.items.size() || back.masks.size() != content.masks.size() ||
      back.sounds.size() != content.sounds.size() ||
      back.melodies.size() != content.melodies.size() || back.strings.all != content.strings.all)
    std::abort();
  for (size_t i = 0; i < back.items.size(); ++i)
    if (back.items[i].extension != content.items[i].record.extension ||
        back.items[i].captionText != content.items[i].record.captionText)
      std::abort();
  if (DumpPackageJson(back).empty()) std::abort();
  return 0;
}
