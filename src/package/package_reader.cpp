/*
 * Finds a package by the header and mark at the end of a file or memory block and decodes its
 * parts into memory. ReadHeader must come first, since the other steps compute their positions
 * from the header it fills and rely on the sizes it has checked. Strings and records then pass a
 * bounds check against the package body before being read through ReadAt, which hides whether the
 * source is a stream or memory. The free functions at the end run these steps in order and stop at
 * the first failure.
 */
#include "package/package_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>

namespace saver {

namespace {
// Bytes of records read at once: few reads, and a buffer that stays in the cache.
constexpr int kRecordReadBytes = 64 * 1024;

// Gives ReadRecords one callable for each record type. The DecodeXxxRecord names are overloaded,
// so passing one directly would leave the Decode parameter undeducible.
template <typename Record>
void DecodeInto(const uint8_t* block, Record& into) {
  if constexpr (std::is_same_v<Record, ItemRecord>)
    DecodeItemRecord(block, into);
  else if constexpr (std::is_same_v<Record, MaskRecord>)
    DecodeMaskRecord(block, into);
  else if constexpr (std::is_same_v<Record, SoundRecord>)
    DecodeSoundRecord(block, into);
  else
    DecodeMelodyRecord(block, into);
}

std::string Num(int64_t n) { return std::to_string(n); }

// Indexed by Section value; the empty first entry stands in for the unused number 0, so the order
// must follow the enum.
constexpr const char* kSectionNames[] = {
    "",         "Flash control", "preview image", "configuration banner", "exit banner",
    "logo",     "item records",  "mask records",  "sound records",        "background",
    "melodies", "strings"};
}  // namespace

Result<void> PackageReader::Open(const std::string& path) {
  // Drops an earlier source first, so a reader can be reused. The size is stored only once the
  // stream is open; after a failure it stays 0 and ReadHeader reports the file as too short.
  Close();
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return CannotOpen(path + ": " + ec.message());
  in_.open(path, std::ios::binary);
  if (!in_) return CannotOpen(path + ": cannot be opened for reading");
  size_ = static_cast<int64_t>(size);
  return {};
}

void PackageReader::OpenBytes(const uint8_t* data, size_t size) {
  Close();
  // A non-null bytes_ is what makes ReadAt and ReadRecords use memory instead of the stream. Only
  // the pointer is kept.
  bytes_ = data;
  size_ = static_cast<int64_t>(size);
}

void PackageReader::Close() {
  if (in_.is_open()) in_.close();
  // Error flags outlast the close and would make a later read on a newly opened file look failed.
  in_.clear();
  bytes_ = nullptr;
  size_ = 0;
}

bool PackageReader::ReadAt(int64_t pos, void* buf, int64_t n) {
  // Written as a subtraction, since pos + n could overflow; size_ - pos cannot be negative once
  // pos > size_ has been ruled out.
  if (pos < 0 || n < 0 || pos > size_ || n > size_ - pos) return false;
  if (bytes_) {
    if (n > 0) std::memcpy(buf, bytes_ + pos, size_t(n));
    return true;
  }
  // An earlier short read leaves the stream failed, and seekg would then do nothing.
  in_.clear();
  in_.seekg(pos);
  if (!in_) return false;
  in_.read(static_cast<char*>(buf), n);
  return in_.gcount() == n;
}

bool PackageReader::InsideBody(int64_t pos, int64_t n) const {
  // Negative for a source shorter than the trailer, in which case no position passes, not even an
  // empty range at 0.
  const int64_t headerStart = size_ - kTrailerSize;
  return pos >= 0 && n >= 0 && pos <= headerStart && n <= headerStart - pos;
}

Result<void> PackageReader::ReadHeader(PackageHeader& h) {
  if (size_ < kTrailerSize)
    return Damaged("header: file of " + Num(size_) + " bytes shorter than the " +
                   Num(kTrailerSize) + "-byte header and mark");
  uint8_t trailer[kTrailerSize];
  if (!ReadAt(size_ - kTrailerSize, trailer, kTrailerSize)) return Damaged("header: read failed");
  if (std::memcmp(trailer + kHeaderSize, kPackageMagic.data(), kMagicSize) != 0)
    return Damaged("header: no package mark at the file's end");
  // The caller's header is overwritten before the checks below, so after a failure it may hold
  // unusable values.
  h = DecodeHeader(trailer);
  h.fileSizeSlot = size_;
  if (h.packageSize < kTrailerSize || h.packageSize > size_)
    return Damaged("header: package size " + Num(h.packageSize) + " outside " + Num(kTrailerSize) +
                   " .. the file size " + Num(size_));
  // Without this check a negative size could hide an oversized one: 500 and -400 add up to a
  // harmless-looking 100. With it, section offsets never decrease, and the single end check below
  // covers all ten sections.
  for (int k = 1; k <= 10; ++k)
    if (const int32_t size = SectionSize(h, static_cast<Section>(k)); size < 0)
      return Damaged("header: " + std::string(kSectionNames[k]) + " section size " + Num(size) +
                     " negative");
  // The ten sections must end before the header.
  if (const int64_t end = SectionOffset(h, Section::Strings);
      end > int64_t(h.packageSize) - kTrailerSize)
    return Damaged("header: sections end at " + Num(end) + ", past the package body of " +
                   Num(int64_t(h.packageSize) - kTrailerSize) + " bytes");
  return {};
}

Result<void> PackageReader::ReadStrings(const PackageHeader& h, PackageStrings& s) {
  // The package ends at the file's end, so its start is found by counting back: a file of 10000
  // bytes with a package of 4000 starts it at 6000, and the strings follow the ten sections from
  // there.
  int64_t pos = size_ - h.packageSize + SectionOffset(h, Section::Strings);
  for (size_t i = 0; i < s.all.size(); ++i) {
    std::string& str = s.all[i];
    uint8_t len[2];
    if (!InsideBody(pos, 2))
      return Damaged("string " + Num(int64_t(i)) + ": length field beyond the package body");
    if (!ReadAt(pos, len, 2)) return Damaged("string " + Num(int64_t(i)) + ": read failed");
    pos += 2;
    // The length is two bytes, low byte first: 2C 01 means 300. It can be at most 65535, and it is
    // checked against the body before the string is sized by it.
    const int64_t n = len[0] | (len[1] << 8);
    if (!InsideBody(pos, n))
      return Damaged("string " + Num(int64_t(i)) + ": length " + Num(n) +
                     " beyond the package body");
    str.assign(size_t(n), '\0');
    if (n > 0 && !ReadAt(pos, str.data(), n))
      return Damaged("string " + Num(int64_t(i)) + ": read failed");
    pos += n;
  }
  return {};
}

// Shared by the four record kinds. The count is tested against the caller's limit and the package
// body before any memory is reserved for it. A count of zero succeeds with an empty vector; a
// failed read leaves the records decoded so far in out.
template <typename Record, typename Decode>
Result<void> PackageReader::ReadRecords(std::string_view what, int64_t pos, int32_t count,
                                        int64_t limit, int recordSize, Decode decode,
                                        std::vector<Record>& out) {
  out.clear();
  if (count < 0) return Damaged(std::string(what) + ": count " + Num(count) + " negative");
  // The product is taken in 64 bits: 3 million records of 840 bytes already exceed the range of
  // int32_t.
  if (int64_t(count) * recordSize > limit)
    return Damaged(std::string(what) + ": " + Num(count) + " records of " + Num(recordSize) +
                   " bytes beyond the " + Num(limit) + " bytes they may take");
  if (!InsideBody(pos, int64_t(count) * recordSize))
    return Damaged(std::string(what) + ": " + Num(count) + " records of " + Num(recordSize) +
                   " bytes beyond the package body");
  out.reserve(size_t(count));
  if (bytes_) {
    for (int32_t i = 0; i < count; ++i, pos += recordSize) decode(bytes_ + pos, out.emplace_back());
    return {};
  }
  // Whole runs of records per read: a read (and a seek) per record made the
  // start of a show of many items grow by microseconds an item.
  const int32_t perRead = std::max(1, kRecordReadBytes / recordSize);
  // Sized for the smaller of the whole array and one run, so a few records do not take 64 KB. A
  // run of item records is 65536 / 840 = 78 records, and records never straddle two reads.
  std::vector<uint8_t> chunk(size_t(std::min(count, perRead)) * size_t(recordSize));
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, perRead);
    if (!ReadAt(pos, chunk.data(), int64_t(n) * recordSize))
      return Damaged(std::string(what) + ": read of record " + Num(done) + " failed");
    for (int32_t i = 0; i < n; ++i)
      decode(chunk.data() + size_t(i) * recordSize, out.emplace_back());
    pos += int64_t(n) * recordSize;
    done += n;
  }
  return {};
}

Result<void> PackageReader::ReadItems(const PackageHeader& h, std::vector<ItemRecord>& out) {
  // Offsets in the header count from the package start, not from the file start, because the
  // player file lies in front of it.
  const int64_t start = size_ - h.packageSize;
  return ReadRecords("item records", start + SectionOffset(h, Section::ItemRecords), h.itemCount,
                     h.itemRecordsSize, kItemRecordSize, DecodeInto<ItemRecord>, out);
}

Result<void> PackageReader::ReadMasks(const PackageHeader& h, std::vector<MaskRecord>& out) {
  const int64_t start = size_ - h.packageSize;
  return ReadRecords("mask records", start + SectionOffset(h, Section::MaskRecords), h.maskCount,
                     h.maskRecordsSize, kMaskRecordSize, DecodeInto<MaskRecord>, out);
}

Result<void> PackageReader::ReadSounds(const PackageHeader& h, std::vector<SoundRecord>& out) {
  const int64_t start = size_ - h.packageSize;
  return ReadRecords("sound records", start + SectionOffset(h, Section::SoundRecords), h.soundCount,
                     h.soundRecordsSize, kSoundRecordSize, DecodeInto<SoundRecord>, out);
}

Result<void> PackageReader::ReadMelodies(const PackageHeader& h, std::vector<MelodyRecord>& out) {
  // The melody records may run past a section size that does not cover them
  // (the strings are then read from the wrong place): only the file bounds them.
  const int64_t pos = size_ - h.packageSize + SectionOffset(h, Section::Melodies);
  // The limit is all the room up to the trailer instead of melodySectionSize, which the other
  // record kinds would use in its place.
  return ReadRecords("melody records", pos, h.melodyCount, size_ - kTrailerSize - pos,
                     kMelodyRecordSize, DecodeInto<MelodyRecord>, out);
}

namespace {

// The header has to be read first, as each later call takes its positions and counts from it.
// Without records the four vectors are left as the caller passed them, not cleared.
Result<void> ReadAll(PackageReader& reader, Package& out, bool withRecords) {
  if (auto r = reader.ReadHeader(out.header); !r) return r;
  if (auto r = reader.ReadStrings(out.header, out.strings); !r) return r;
  if (!withRecords) return {};
  if (auto r = reader.ReadItems(out.header, out.items); !r) return r;
  if (auto r = reader.ReadMasks(out.header, out.masks); !r) return r;
  if (auto r = reader.ReadSounds(out.header, out.sounds); !r) return r;
  return reader.ReadMelodies(out.header, out.melodies);
}

}  // namespace

Result<void> ReadPackageFile(const std::string& path, Package& out, bool withRecords) {
  PackageReader reader;
  if (auto r = reader.Open(path); !r) return r;
  return ReadAll(reader, out, withRecords);
}

// The reader lives only for this call and the results are copied out of data, so the caller may
// free the bytes afterwards.
Result<void> ReadPackageBytes(const uint8_t* data, size_t size, Package& out, bool withRecords) {
  PackageReader reader;
  reader.OpenBytes(data, size);
  return ReadAll(reader, out, withRecords);
}

}  // namespace saver
