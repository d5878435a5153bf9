/*
 * Turns the header and the four record kinds into their fixed-size byte blocks and back. The
 * public functions only pair a layout table with a block size. DecodeFields and EncodeFields walk
 * the table and let each member's type choose the coding, while the records first pass through a
 * step that handles the entry location in their first 12 bytes. Callers must supply a whole block,
 * because nothing here checks lengths. Section sizes and offsets are worked out from a header
 * already decoded.
 */
#include "package/package_format.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "package/package_layout.h"

namespace saver {
namespace {

int32_t GetI32(const uint8_t* p) {
  // Each byte is widened to uint32_t before shifting: as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit. The bytes FF FF FF FF give 0xFFFFFFFF, which the cast
  // turns into -1.
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return static_cast<int32_t>(v);
}
uint32_t GetU32(const uint8_t* p) { return static_cast<uint32_t>(GetI32(p)); }

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

// A chars[n] field: at most n characters, ending at the first NUL.
void PutChars(uint8_t* p, size_t n, const std::string& s) {
  std::memset(p, 0, n);
  // Text of n characters or more fills the field and leaves no NUL, which AssignText accepts.
  // Longer text is cut without notice.
  std::memcpy(p, s.data(), std::min(n, s.size()));
}

// A string[n] field: a length byte, then up to n characters.
void PutShortString(uint8_t* p, size_t n, const std::string& s) {
  // The field takes n + 1 bytes, and clearing them all keeps leftovers of the buffer out of the
  // unused tail.
  std::memset(p, 0, n + 1);
  size_t len = std::min(n, s.size());
  p[0] = uint8_t(len);
  std::memcpy(p + 1, s.data(), len);
}

// A text field straight into its member: no string made and moved per field.
void AssignText(std::string& to, FieldKind kind, const uint8_t* p, size_t n) {
  const char* text = reinterpret_cast<const char*>(kind == FieldKind::Chars ? p : p + 1);
  // Both lengths are capped at n, so a damaged field cannot lead past its end. Chars without a NUL
  // yield all n characters, and a length byte of 200 in a string[7] field yields 7.
  const size_t len = kind == FieldKind::Chars ? size_t(std::find(p, p + n, uint8_t(0)) - p)
                                              : std::min<size_t>(p[0], n);
  to.assign(text, len);
}

EntryLocation GetEntry(const uint8_t* p) { return {GetI32(p), GetI32(p + 4), GetI32(p + 8)}; }
void PutEntry(uint8_t* p, const EntryLocation& e) {
  PutI32(p, e.dataOffset);
  PutI32(p + 4, e.dataSize);
  PutI32(p + 8, e.packedSize);
}

// The fields of a block by its table; the block starts zeroed when encoding.
// GCC 12 warns about the text branch even for records without text members,
// whose member pointers can never select it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
// The member's type decides how many bytes are read; the table's kind is consulted only to tell
// Chars from the length-prefixed texts. A table line must therefore keep the two in agreement. An
// int64_t member takes the last branch and receives a sign-extended 4-byte value.
template <typename T>
void DecodeFields(std::span<const LayoutField<T>> layout, const uint8_t* b, T& r) {
  for (const auto& f : layout) {
    const uint8_t* p = b + f.offset;
    std::visit(
        [&](auto member) {
          using M = std::remove_cvref_t<decltype(r.*member)>;
          if constexpr (std::is_same_v<M, bool>)
            r.*member = p[0] != 0;
          else if constexpr (std::is_same_v<M, uint8_t>)
            r.*member = p[0];
          else if constexpr (std::is_same_v<M, uint32_t>)
            r.*member = GetU32(p);
          else if constexpr (std::is_same_v<M, std::string>)
            AssignText(r.*member, f.kind, p, size_t(f.length));
          else
            r.*member = GetI32(p);
        },
        f.member);
  }
}

// Mirrors DecodeFields branch by branch, so a coding changed in one must change in the other. An
// int64_t member is written as its low 32 bits.
template <typename T>
void EncodeFields(std::span<const LayoutField<T>> layout, const T& r, uint8_t* b) {
  for (const auto& f : layout) {
    uint8_t* p = b + f.offset;
    std::visit(
        [&](auto member) {
          using M = std::remove_cvref_t<decltype(r.*member)>;
          if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, uint8_t>)
            p[0] = uint8_t(r.*member);
          else if constexpr (std::is_same_v<M, uint32_t>)
            PutU32(p, r.*member);
          else if constexpr (std::is_same_v<M, std::string>) {
            if (f.kind == FieldKind::Chars)
              PutChars(p, size_t(f.length), r.*member);
            else
              PutShortString(p, size_t(f.length), r.*member);
          } else
            PutI32(p, static_cast<int32_t>(r.*member));
        },
        f.member);
  }
}

// The entry location is not in the layout tables, so it is decoded here. Field offsets count from
// the start of the record, not from the end of the location, hence the same b for both calls.
template <typename T>
void DecodeRecord(std::span<const LayoutField<T>> layout, const uint8_t* b, T& r) {
  r.entry = GetEntry(b);
  DecodeFields(layout, b, r);
}

template <typename T>
void EncodeRecord(std::span<const LayoutField<T>> layout, const T& r, uint8_t* b, int size) {
  // Bytes that no table line covers stay zero, so equal records give equal blocks.
  std::memset(b, 0, size_t(size));
  PutEntry(b, r.entry);
  EncodeFields(layout, r, b);
}

}  // namespace

PackageHeader DecodeHeader(const uint8_t* b) {
  PackageHeader h;
  DecodeFields(HeaderLayout(), b, h);
  return h;
}

void EncodeHeader(const PackageHeader& h, uint8_t* b) {
  std::memset(b, 0, kHeaderSize);
  EncodeFields(HeaderLayout(), h, b);
}

ItemRecord DecodeItemRecord(const uint8_t* b) {
  ItemRecord r;
  DecodeRecord(ItemLayout(), b, r);
  return r;
}
void DecodeItemRecord(const uint8_t* b, ItemRecord& into) { DecodeRecord(ItemLayout(), b, into); }
void EncodeItemRecord(const ItemRecord& r, uint8_t* b) {
  EncodeRecord(ItemLayout(), r, b, kItemRecordSize);
}
MaskRecord DecodeMaskRecord(const uint8_t* b) {
  MaskRecord r;
  DecodeRecord(MaskLayout(), b, r);
  return r;
}
void DecodeMaskRecord(const uint8_t* b, MaskRecord& into) { DecodeRecord(MaskLayout(), b, into); }
void EncodeMaskRecord(const MaskRecord& r, uint8_t* b) {
  EncodeRecord(MaskLayout(), r, b, kMaskRecordSize);
}
SoundRecord DecodeSoundRecord(const uint8_t* b) {
  SoundRecord r;
  DecodeRecord(SoundLayout(), b, r);
  return r;
}
void DecodeSoundRecord(const uint8_t* b, SoundRecord& into) {
  DecodeRecord(SoundLayout(), b, into);
}
void EncodeSoundRecord(const SoundRecord& r, uint8_t* b) {
  EncodeRecord(SoundLayout(), r, b, kSoundRecordSize);
}
MelodyRecord DecodeMelodyRecord(const uint8_t* b) {
  MelodyRecord r;
  DecodeRecord(MelodyLayout(), b, r);
  return r;
}
void DecodeMelodyRecord(const uint8_t* b, MelodyRecord& into) {
  DecodeRecord(MelodyLayout(), b, into);
}
void EncodeMelodyRecord(const MelodyRecord& r, uint8_t* b) {
  EncodeRecord(MelodyLayout(), r, b, kMelodyRecordSize);
}

// The exit banner, logo and background count with their packed sizes, so the matching unpacked
// sizes in the header never affect where a section lies.
int32_t SectionSize(const PackageHeader& h, Section k) {
  switch (k) {
    case Section::FlashControl: return h.flashControlSize;
    case Section::PreviewImage: return h.previewImageSize;
    case Section::ConfigBanner: return h.configBannerSize;
    case Section::ExitBanner: return h.exitBannerPackedSize;
    case Section::Logo: return h.logoPackedSize;
    case Section::ItemRecords: return h.itemRecordsSize;
    case Section::MaskRecords: return h.maskRecordsSize;
    case Section::SoundRecords: return h.soundRecordsSize;
    case Section::Background: return h.backgroundPackedSize;
    case Section::Melodies: return h.melodySectionSize;
    case Section::Strings: return 0;
  }
  return 0;
}

int64_t SectionOffset(const PackageHeader& h, Section k) {
  int64_t sum = 0;
  // Starts at 1 because sections are numbered from 1; the first section gets offset 0. With a
  // Flash control of 100 bytes and a preview image of 50, the configuration banner begins at 150.
  for (int i = 1; i < static_cast<int>(k); ++i) sum += SectionSize(h, static_cast<Section>(i));
  return sum;
}

}  // namespace saver
