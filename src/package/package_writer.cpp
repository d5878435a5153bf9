/*
 * Lays a content package out as an ordered list of byte parts, which can be joined in memory and
 * appended to a copy of the player. BuildPackageParts does the layout: one front buffer takes the
 * sections, the record tables and the strings, the stored entries follow as parts of their own,
 * and a trailer with header and magic comes last. Sizes are noted in a copy of the header as the
 * sections go in, so the header is encoded only at the end. Content that does not fit and files
 * that fail end in a PackageWriteError.
 */
#include "package/package_writer.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace fs = std::filesystem;

namespace saver {
namespace {

void Append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

int32_t ToI32(size_t n, const char* what) {
  if (n > size_t(std::numeric_limits<int32_t>::max()))
    throw PackageWriteError(std::string(what) + " is larger than 2 GiB");
  return int32_t(n);
}

void CheckShort(const std::string& s, size_t max, const char* what) {
  if (s.size() > max)
    throw PackageWriteError(std::string(what) + " is longer than " + std::to_string(max) +
                            " characters");
}

// Stored form of one entry: sets the location's sizes, returns the bytes.
Bytes StoreEntry(const PackageEntry& e, EntryLocation& loc) {
  loc.dataSize = ToI32(e.bytes.size(), "an entry");
  // A packedSize of 0 marks a raw entry. A zlib stream has a header and a checksum even for empty
  // input, so a packed entry never comes out as 0.
  if (!e.packed) {
    loc.packedSize = 0;
    return e.bytes;
  }
  Bytes z = Deflate(e.bytes);
  loc.packedSize = ToI32(z.size(), "an entry");
  return z;
}

// The same for an entry left in its file: raw, of the file's size.
PackagePart StoreFile(const EntryFile& f, EntryLocation& loc) {
  // The file is not opened here, the size is taken as given. It must match the file's length when
  // the part is written, because the displacements of later entries are counted from it.
  loc.dataSize = ToI32(f.size, "an entry");
  loc.packedSize = 0;
  return PackagePart{Bytes{}, f};
}

uint64_t PartSize(const PackagePart& p) {
  return p.file.file.empty() ? p.bytes.size() : p.file.size;
}

}  // namespace

Bytes Deflate(const Bytes& data) {
  // compressBound gives the worst case, so the buffer is long enough; compress2 then sets len to
  // the length used and the resize cuts the rest.
  uLongf len = compressBound(uLong(data.size()));
  Bytes out(len);
  if (compress2(out.data(), &len, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw PackageWriteError("zlib could not compress an entry");
  out.resize(len);
  return out;
}

Bytes BuildPackage(const PackageContent& c) {
  std::vector<PackagePart> parts = BuildPackageParts(c);
  Bytes out = std::move(parts.front().bytes);
  for (size_t i = 1; i < parts.size(); ++i)
    Append(out, parts[i].file.file.empty() ? parts[i].bytes : ReadFileBytes(parts[i].file.file));
  return out;
}

std::vector<PackagePart> BuildPackageParts(const PackageContent& c,
                                           const std::vector<EntryFile>& itemFiles) {
  PackageHeader h = c.header;
  Bytes out;

  Append(out, c.flashControl);
  h.flashControlSize = ToI32(c.flashControl.size(), "the Flash control file");
  Append(out, c.previewImage);
  h.previewImageSize = ToI32(c.previewImage.size(), "the preview picture");
  Append(out, c.configBanner);
  h.configBannerSize = ToI32(c.configBanner.size(), "the configuration banner");

  auto packedSection = [&](const Bytes& data, int32_t& packedSize, int32_t& size) {
    // Deflate would make a few bytes even of nothing, so an empty picture skips it and both sizes
    // stay 0.
    Bytes z = data.empty() ? Bytes{} : Deflate(data);
    packedSize = ToI32(z.size(), "a packed picture");
    size = ToI32(data.size(), "a packed picture");
    Append(out, z);
  };
  packedSection(c.exitBanner, h.exitBannerPackedSize, h.exitBannerSize);
  packedSection(c.logo, h.logoPackedSize, h.logoSize);

  // Item, mask and sound entries go after the string block; their records
  // are written once their displacements are known.
  Bytes tail;
  std::vector<ItemRecord> items;
  std::vector<MaskRecord> masks;
  std::vector<SoundRecord> sounds;
  std::vector<PackagePart> tailParts;
  for (size_t i = 0; i < c.items.size(); ++i) {
    const auto& it = c.items[i];
    items.push_back(it.record);
    // itemFiles may be shorter than the item list; an item past its end, or one with an empty file
    // name there, is stored from its own bytes.
    if (i < itemFiles.size() && !itemFiles[i].file.empty())
      tailParts.push_back(StoreFile(itemFiles[i], items.back().entry));
    else
      tailParts.push_back(PackagePart{StoreEntry(it.data, items.back().entry), EntryFile{}});
    CheckShort(it.record.captionFontName, kShortStringMax, "a caption font name");
    CheckShort(it.record.captionText, kShortStringMax, "a caption text");
    CheckShort(it.record.effects, kShortStringMax, "an item's effect list");
  }
  for (const auto& m : c.masks) {
    masks.push_back(m.record);
    tailParts.push_back(PackagePart{StoreEntry(m.data, masks.back().entry), EntryFile{}});
  }
  for (const auto& s : c.sounds) {
    sounds.push_back(s.record);
    tailParts.push_back(PackagePart{StoreEntry(s.data, sounds.back().entry), EntryFile{}});
    CheckShort(s.record.extension, 7, "a sound extension");
  }

  h.itemCount = ToI32(items.size(), "the item list");
  h.itemRecordsSize = ToI32(items.size() * kItemRecordSize, "the item records");
  h.maskCount = ToI32(masks.size(), "the mask list");
  h.maskRecordsSize = ToI32(masks.size() * kMaskRecordSize, "the mask records");
  h.soundCount = ToI32(sounds.size(), "the sound list");
  h.soundRecordsSize = ToI32(sounds.size() * kSoundRecordSize, "the sound records");
  // An offset, not a pointer, since out still grows and may move its buffer. The zeroed room made
  // here is filled once the entries' displacements are known.
  const size_t recordsAt = out.size();
  out.resize(out.size() + items.size() * kItemRecordSize + masks.size() * kMaskRecordSize +
             sounds.size() * kSoundRecordSize);

  Bytes background = c.background.empty() ? Bytes{} : Deflate(c.background);
  h.backgroundPackedSize = ToI32(background.size(), "the background picture");
  h.backgroundSize = ToI32(c.background.size(), "the background picture");
  Append(out, background);

  // Melody section: the records, then the melody bytes, displacements
  // counted from the section's start.
  const size_t melodyStart = out.size();
  std::vector<MelodyRecord> melodies;
  Bytes melodyData;
  for (const auto& m : c.melodies) {
    melodies.push_back(m.record);
    Bytes stored = StoreEntry(m.data, melodies.back().entry);
    // The records come first in the section, so the first melody starts right behind them. With
    // two melodies and 100 stored bytes in the first, the second lies at 2 * kMelodyRecordSize +
    // 100. The count comes from c.melodies because melodies is still filling up.
    melodies.back().entry.dataOffset = ToI32(
        c.melodies.size() * kMelodyRecordSize + melodyData.size(), "the melody section");
    Append(melodyData, stored);
  }
  h.melodyCount = ToI32(melodies.size(), "the melody list");
  out.resize(out.size() + melodies.size() * kMelodyRecordSize);
  for (size_t i = 0; i < melodies.size(); ++i)
    EncodeMelodyRecord(melodies[i], out.data() + melodyStart + i * kMelodyRecordSize);
  Append(out, melodyData);
  h.melodySectionSize = ToI32(out.size() - melodyStart, "the melody section");

  for (const auto& s : c.strings.all) {
    if (s.size() > 0xFFFF) throw PackageWriteError("a package string is longer than 65535 bytes");
    // Two length bytes, the low one first, then the text without a terminator: a string of 300
    // bytes (0x012C) starts with 2C 01.
    out.push_back(uint8_t(s.size()));
    out.push_back(uint8_t(s.size() >> 8));
    out.insert(out.end(), s.begin(), s.end());
  }

  // Entry bytes after the strings; displacements count from the package start.
  size_t part = 0;
  uint64_t at = out.size();
  auto place = [&](EntryLocation& loc) {
    // With 1000 bytes in out and entries of 40 and 60, the displacements are 1000 and 1040, and at
    // ends on 1100, where the trailer starts. Nothing may be added to out from here on, or they
    // would be off.
    loc.dataOffset = ToI32(at, "the package");
    at += PartSize(tailParts[part++]);
  };
  // Must keep the order in which tailParts was filled, as place takes the next part on each call.
  for (auto& r : items) place(r.entry);
  for (auto& r : masks) place(r.entry);
  for (auto& r : sounds) place(r.entry);

  uint8_t* rec = out.data() + recordsAt;
  for (const auto& r : items) EncodeItemRecord(r, rec), rec += kItemRecordSize;
  for (const auto& r : masks) EncodeMaskRecord(r, rec), rec += kMaskRecordSize;
  for (const auto& r : sounds) EncodeSoundRecord(r, rec), rec += kSoundRecordSize;

  // kTrailerSize has to equal the header plus the magic appended below for this to be the
  // package's true length.
  h.packageSize = ToI32(at + kTrailerSize, "the package");
  h.fileSizeSlot = 0;
  Bytes trailer(kHeaderSize);
  EncodeHeader(h, trailer.data());
  trailer.insert(trailer.end(), kPackageMagic.begin(), kPackageMagic.end());
  std::vector<PackagePart> parts;
  parts.reserve(tailParts.size() + 2);
  parts.push_back(PackagePart{std::move(out), EntryFile{}});
  for (PackagePart& p : tailParts) parts.push_back(std::move(p));
  parts.push_back(PackagePart{std::move(trailer), EntryFile{}});
  return parts;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  f.close();
  // close() flushes, so a check after it catches a failed open, a failed write and a failed flush
  // alike.
  if (!f) throw PackageWriteError("cannot write " + path);
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw PackageWriteError("cannot read " + path);
  Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw PackageWriteError("cannot read " + path);
  return b;
}

void WritePackagedPlayer(const std::string& player, const Bytes& package,
                         const std::string& output) {
  Bytes all = ReadFileBytes(player);
  Append(all, package);
  WriteFileBytes(output, all);
  std::error_code ec;
  // Adds the execute bits and leaves the others. If this fails, the output file is already written
  // and remains.
  fs::permissions(output, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  if (ec) throw PackageWriteError("cannot make " + output + " executable");
}

}  // namespace saver
