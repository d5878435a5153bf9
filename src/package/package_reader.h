// Reading the content package from the end of a file. Every count, size,
// offset and string length is checked against the file before it is used, so
// a damaged package gives a failure, never an out-of-range read or an
// allocation sized by unchecked input.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "package/package_format.h"

namespace saver {

// The one failure text of start-up; line breaks are CR LF.
inline constexpr std::string_view kReadDataFailureText =
    "The screen saver can not run because of one of the following reasons:\r\n"
    "\r\n"
    "* The file is corrupted\r\n"
    "* Your computer is out of resources\r\n"
    "* Windows error";

struct Package {
  PackageHeader header;
  PackageStrings strings;
  std::vector<ItemRecord> items;
  std::vector<MaskRecord> masks;
  std::vector<SoundRecord> sounds;
  std::vector<MelodyRecord> melodies;

  int64_t fileSize() const { return header.fileSizeSlot; }
  int64_t packageStart() const { return header.fileSizeSlot - header.packageSize; }
  int64_t SectionStart(Section k) const { return packageStart() + SectionOffset(header, k); }
  // Absolute file position of an item, mask or sound entry.
  int64_t EntryPosition(const EntryLocation& e) const { return e.dataOffset + packageStart(); }
  // Melody displacements count from the melody section's start.
  int64_t MelodyPosition(const EntryLocation& e) const {
    return e.dataOffset + SectionStart(Section::Melodies);
  }
};

// Step-by-step reader, for a caller that interleaves its own work between the
// steps (the main window reads its settings between strings and records).
// Each step fails on the first failed check or read, naming it.
class PackageReader {
 public:
  // Fails (CannotOpen) when the file cannot be opened at all.
  Result<void> Open(const std::string& path);
  // Reads from bytes held by the caller, which must outlive the reading.
  void OpenBytes(const uint8_t* data, size_t size);
  void Close();
  int64_t fileSize() const { return size_; }

  // Trailer and header; fills fileSizeSlot with the real file size.
  Result<void> ReadHeader(PackageHeader& h);
  Result<void> ReadStrings(const PackageHeader& h, PackageStrings& s);
  Result<void> ReadItems(const PackageHeader& h, std::vector<ItemRecord>& out);
  Result<void> ReadMasks(const PackageHeader& h, std::vector<MaskRecord>& out);
  Result<void> ReadSounds(const PackageHeader& h, std::vector<SoundRecord>& out);
  Result<void> ReadMelodies(const PackageHeader& h, std::vector<MelodyRecord>& out);

 private:
  bool ReadAt(int64_t pos, void* buf, int64_t n);
  // [pos, pos + n) must lie before the header.
  bool InsideBody(int64_t pos, int64_t n) const;
  template <typename Record, typename Decode>
  Result<void> ReadRecords(std::string_view what, int64_t pos, int32_t count, int64_t limit,
                           int recordSize, Decode decode, std::vector<Record>& out);

  std::ifstream in_;
  const uint8_t* bytes_ = nullptr;  // set when reading from memory
  int64_t size_ = 0;
};

// Header and strings, and with withRecords also the four record arrays. A
// file that cannot be opened fails with Failure::Kind::CannotOpen, anything
// else with Damaged.
Result<void> ReadPackageFile(const std::string& path, Package& out, bool withRecords);
// The same on a packaged file held in memory.
Result<void> ReadPackageBytes(const uint8_t* data, size_t size, Package& out, bool withRecords);

}  // namespace saver
