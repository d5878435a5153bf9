// Every field of the header and the records, described once: its name, where
// it lies in its block, how it is coded and which member holds it. The byte
// coding, the manifest reader and the dump all walk these tables, so a new
// field is one line here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "package/package_format.h"

namespace saver {

enum class FieldKind {
  Int,      // int32, 4 bytes little-endian
  Colour,   // uint32 0x00BBGGRR, 4 bytes
  Flag,     // bool, 1 byte
  Byte,     // uint8, 1 byte
  Chars,    // chars[length]: ends at the first NUL
  Text,     // string[length]: a length byte, then the characters
  Effects,  // string[length] of effect numbers
};

// Who gives a field its value: the screensaver's author (a manifest sets it),
// the package writer (counts and sizes), or the reader (the stored value is
// ignored).
enum class FieldSource { Author, Writer, Reader };

template <typename T>
struct LayoutField {
  const char* name;
  int offset;
  FieldKind kind;
  std::variant<int32_t T::*, int64_t T::*, uint32_t T::*, bool T::*, uint8_t T::*, std::string T::*>
      member;
  int length = 0;  // Chars and Text: the most characters
  FieldSource source = FieldSource::Author;

  // Bytes the field takes in its block.
  int Size() const;
};

// Record fields after the entry location, which every record starts with.
inline constexpr int kEntryLocationSize = 12;

std::span<const LayoutField<PackageHeader>> HeaderLayout();
std::span<const LayoutField<ItemRecord>> ItemLayout();
std::span<const LayoutField<MaskRecord>> MaskLayout();
std::span<const LayoutField<SoundRecord>> SoundLayout();
std::span<const LayoutField<MelodyRecord>> MelodyLayout();

// The named strings of the string block; the other indexes are reserved.
struct StringField {
  const char* name;
  int index;
  FieldKind kind;  // Text or Effects
};
std::span<const StringField> StringLayout();
bool IsReservedString(int index);

template <typename T>
int LayoutField<T>::Size() const {
  switch (kind) {
    case FieldKind::Int:
    case FieldKind::Colour: return 4;
    case FieldKind::Flag:
    case FieldKind::Byte: return 1;
    case FieldKind::Chars: return length;
    case FieldKind::Text:
    case FieldKind::Effects: return length + 1;
  }
  return 0;
}

}  // namespace saver
