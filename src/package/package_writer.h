// Writing a content package in exactly the layout the player reads. Used by
// the package tool, the tests and the demo; the player itself never writes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "package/package_format.h"

namespace saver {

using Bytes = std::vector<uint8_t>;

struct PackageEntry {
  Bytes bytes;         // the file as it should come out again
  bool packed = true;  // stored as a zlib stream, else raw
};

// What goes into a package. The writer computes every count, size and
// offset; the header's other fields and the records' other fields are taken
// as given.
struct PackageContent {
  PackageHeader header;
  PackageStrings strings;
  Bytes flashControl;  // raw sections
  Bytes previewImage;
  Bytes configBanner;
  Bytes exitBanner;  // packed by the writer; empty = none
  Bytes logo;
  Bytes background;
  struct Item {
    ItemRecord record;
    PackageEntry data;
  };
  struct Mask {
    MaskRecord record;
    PackageEntry data;
  };
  struct Sound {
    SoundRecord record;
    PackageEntry data;
  };
  struct Melody {
    MelodyRecord record;
    PackageEntry data;
  };
  std::vector<Item> items;
  std::vector<Mask> masks;
  std::vector<Sound> sounds;
  std::vector<Melody> melodies;
};

class PackageWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The package bytes, header and magic included. Throws PackageWriteError
// for content the format cannot hold (a string too long, a package over 2 GiB).
Bytes BuildPackage(const PackageContent& content);

// An entry's bytes left in their file: `size` bytes of `file`, stored raw.
struct EntryFile {
  std::string file;
  uint64_t size = 0;
};
// A piece of a package: bytes held, or (when `file.file` is set) a file's
// bytes, copied as they are when the package is written.
struct PackagePart {
  Bytes bytes;
  EntryFile file;
};
// The same package as the parts it is written in, in order. An item whose
// `itemFiles[i]` names a file is taken from it raw, never held whole (its
// entry's bytes and packed flag are not looked at): a show of many photos
// is written without a copy of them in memory.
std::vector<PackagePart> BuildPackageParts(const PackageContent& content,
                                           const std::vector<EntryFile>& itemFiles = {});

// A zlib (RFC 1950) stream of the bytes.
Bytes Deflate(const Bytes& data);

// Writes a copy of `player` with `package` appended to `output`, executable.
void WritePackagedPlayer(const std::string& player, const Bytes& package,
                         const std::string& output);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);

}  // namespace saver
