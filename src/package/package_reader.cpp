#include "package/package_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <type_traits>

namespace saver {

namespace {
// Bytes of records read at once: few reads, and a buffer that stays in the cache.
constexpr int kRecordReadBytes = 64 * 1024;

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
}  // namespace

bool PackageReader::Open(const std::string& path) {
  Close();
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  in_.open(path, std::ios::binary);
  if (!in_) return false;
  size_ = static_cast<int64_t>(size);
  return true;
}

void PackageReader::OpenBytes(const uint8_t* data, size_t size) {
  Close();
  bytes_ = data;
  size_ = static_cast<int64_t>(size);
}

void PackageReader::Close() {
  if (in_.is_open()) in_.close();
  in_.clear();
  bytes_ = nullptr;
  size_ = 0;
}

bool PackageReader::ReadAt(int64_t pos, void* buf, int64_t n) {
  if (pos < 0 || n < 0 || pos > size_ || n > size_ - pos) return false;
  if (bytes_) {
    if (n > 0) std::memcpy(buf, bytes_ + pos, size_t(n));
    return true;
  }
  in_.clear();
  in_.seekg(pos);
  if (!in_) return false;
  in_.read(static_cast<char*>(buf), n);
  return in_.gcount() == n;
}

bool PackageReader::InsideBody(int64_t pos, int64_t n) const {
  const int64_t headerStart = size_ - kTrailerSize;
  return pos >= 0 && n >= 0 && pos <= headerStart && n <= headerStart - pos;
}

bool PackageReader::ReadHeader(PackageHeader& h) {
  if (size_ < kTrailerSize) return false;
  uint8_t trailer[kTrailerSize];
  if (!ReadAt(size_ - kTrailerSize, trailer, kTrailerSize)) return false;
  if (std::memcmp(trailer + kHeaderSize, kPackageMagic.data(), kMagicSize) != 0) return false;
  h = DecodeHeader(trailer);
  h.fileSizeSlot = size_;
  if (h.packageSize < kTrailerSize || h.packageSize > size_) return false;
  for (int k = 1; k <= 10; ++k)
    if (SectionSize(h, static_cast<Section>(k)) < 0) return false;
  // The ten sections must end before the header.
  return SectionOffset(h, Section::Strings) <= int64_t(h.packageSize) - kTrailerSize;
}

bool PackageReader::ReadStrings(const PackageHeader& h, PackageStrings& s) {
  int64_t pos = size_ - h.packageSize + SectionOffset(h, Section::Strings);
  for (auto& str : s.all) {
    uint8_t len[2];
    if (!InsideBody(pos, 2) || !ReadAt(pos, len, 2)) return false;
    pos += 2;
    const int64_t n = len[0] | (len[1] << 8);
    if (!InsideBody(pos, n)) return false;
    str.assign(size_t(n), '\0');
    if (n > 0 && !ReadAt(pos, str.data(), n)) return false;
    pos += n;
  }
  return true;
}

template <typename Record, typename Decode>
bool PackageReader::ReadRecords(int64_t pos, int32_t count, int64_t limit, int recordSize,
                                Decode decode, std::vector<Record>& out) {
  out.clear();
  if (count < 0 || int64_t(count) * recordSize > limit) return false;
  if (!InsideBody(pos, int64_t(count) * recordSize)) return false;
  out.reserve(size_t(count));
  if (bytes_) {
    for (int32_t i = 0; i < count; ++i, pos += recordSize) decode(bytes_ + pos, out.emplace_back());
    return true;
  }
  // Whole runs of records per read: a read (and a seek) per record made the
  // start of a show of many items grow by microseconds an item.
  const int32_t perRead = std::max(1, kRecordReadBytes / recordSize);
  std::vector<uint8_t> chunk(size_t(std::min(count, perRead)) * size_t(recordSize));
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, perRead);
    if (!ReadAt(pos, chunk.data(), int64_t(n) * recordSize)) return false;
    for (int32_t i = 0; i < n; ++i)
      decode(chunk.data() + size_t(i) * recordSize, out.emplace_back());
    pos += int64_t(n) * recordSize;
    done += n;
  }
  return true;
}

bool PackageReader::ReadItems(const PackageHeader& h, std::vector<ItemRecord>& out) {
  const int64_t start = size_ - h.packageSize;
  return ReadRecords(start + SectionOffset(h, Section::ItemRecords), h.itemCount, h.itemRecordsSize,
                     kItemRecordSize, DecodeInto<ItemRecord>, out);
}

bool PackageReader::ReadMasks(const PackageHeader& h, std::vector<MaskRecord>& out) {
  const int64_t start = size_ - h.packageSize;
  return ReadRecords(start + SectionOffset(h, Section::MaskRecords), h.maskCount, h.maskRecordsSize,
                     kMaskRecordSize, DecodeInto<MaskRecord>, out);
}

bool PackageReader::ReadSounds(const PackageHeader& h, std::vector<SoundRecord>& out) {
  const int64_t start = size_ - h.packageSize;
  return ReadRecords(start + SectionOffset(h, Section::SoundRecords), h.soundCount,
                     h.soundRecordsSize, kSoundRecordSize, DecodeInto<SoundRecord>, out);
}

bool PackageReader::ReadMelodies(const PackageHeader& h, std::vector<MelodyRecord>& out) {
  // The melody records may run past a section size that does not cover them
  // (the strings are then read from the wrong place): only the file bounds them.
  const int64_t pos = size_ - h.packageSize + SectionOffset(h, Section::Melodies);
  return ReadRecords(pos, h.melodyCount, size_ - kTrailerSize - pos, kMelodyRecordSize,
                     DecodeInto<MelodyRecord>, out);
}

namespace {

ReadStatus ReadAll(PackageReader& reader, Package& out, bool withRecords) {
  if (!reader.ReadHeader(out.header) || !reader.ReadStrings(out.header, out.strings))
    return ReadStatus::Damaged;
  if (withRecords &&
      !(reader.ReadItems(out.header, out.items) && reader.ReadMasks(out.header, out.masks) &&
        reader.ReadSounds(out.header, out.sounds) && reader.ReadMelodies(out.header, out.melodies)))
    return ReadStatus::Damaged;
  return ReadStatus::Ok;
}

}  // namespace

ReadStatus ReadPackageFile(const std::string& path, Package& out, bool withRecords) {
  PackageReader reader;
  if (!reader.Open(path)) return ReadStatus::CannotOpen;
  return ReadAll(reader, out, withRecords);
}

ReadStatus ReadPackageBytes(const uint8_t* data, size_t size, Package& out, bool withRecords) {
  PackageReader reader;
  reader.OpenBytes(data, size);
  return ReadAll(reader, out, withRecords);
}

}  // namespace saver
