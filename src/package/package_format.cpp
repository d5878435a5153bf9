#include "package/package_format.h"

#include <algorithm>
#include <cstring>

namespace saver {
namespace {

int32_t GetI32(const uint8_t* p) {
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
std::string GetChars(const uint8_t* p, size_t n) {
  const uint8_t* end = std::find(p, p + n, uint8_t(0));
  return std::string(reinterpret_cast<const char*>(p), size_t(end - p));
}
void PutChars(uint8_t* p, size_t n, const std::string& s) {
  std::memset(p, 0, n);
  std::memcpy(p, s.data(), std::min(n, s.size()));
}

// A string[n] field: a length byte, then up to n characters.
std::string GetShortString(const uint8_t* p, size_t n) {
  size_t len = std::min<size_t>(p[0], n);
  return std::string(reinterpret_cast<const char*>(p + 1), len);
}
void PutShortString(uint8_t* p, size_t n, const std::string& s) {
  std::memset(p, 0, n + 1);
  size_t len = std::min(n, s.size());
  p[0] = uint8_t(len);
  std::memcpy(p + 1, s.data(), len);
}

EntryLocation GetEntry(const uint8_t* p) { return {GetI32(p), GetI32(p + 4), GetI32(p + 8)}; }
void PutEntry(uint8_t* p, const EntryLocation& e) {
  PutI32(p, e.dataOffset);
  PutI32(p + 4, e.dataSize);
  PutI32(p + 8, e.packedSize);
}

}  // namespace

PackageHeader DecodeHeader(const uint8_t* b) {
  PackageHeader h;
  h.packageSize = GetI32(b + 0);
  h.fileSizeSlot = GetI32(b + 4);
  h.itemCount = GetI32(b + 8);
  h.melodyCount = GetI32(b + 12);
  h.maskCount = GetI32(b + 16);
  h.secondsPerItem = GetI32(b + 20);
  h.displayOrder = GetI32(b + 24);
  h.itemRecordsSize = GetI32(b + 28);
  h.backgroundPackedSize = GetI32(b + 32);
  h.backgroundSize = GetI32(b + 36);
  h.maskRecordsSize = GetI32(b + 40);
  h.previewImageSize = GetI32(b + 44);
  h.melodySectionSize = GetI32(b + 48);
  h.configBannerSize = GetI32(b + 56);
  h.flashControlSize = GetI32(b + 60);
  h.exitBannerPackedSize = GetI32(b + 64);
  h.exitBannerSize = GetI32(b + 68);
  h.logoSize = GetI32(b + 72);
  h.logoPackedSize = GetI32(b + 76);
  h.soundRecordsSize = GetI32(b + 80);
  h.soundCount = GetI32(b + 84);
  h.backgroundColor = GetU32(b + 88);
  h.backgroundColor2 = GetU32(b + 92);
  h.gradientStyle = GetI32(b + 96);
  h.backgroundPictureMode = GetI32(b + 100);
  h.useDesktopBackground = b[104] != 0;
  h.randomColors = b[105] != 0;
  h.randomGradient = b[106] != 0;
  h.repaintBackgroundPerItem = b[107] != 0;
  h.sizeMode = GetI32(b + 108);
  h.loopMusic = b[112] != 0;
  h.muteSounds = b[113] != 0;
  h.shuffleMusic = b[114] != 0;
  h.startOnDesktop = b[115] != 0;
  h.firstItemIsIntro = b[116] != 0;
  h.videoSoundOff = b[117] != 0;
  h.allowCustomPlaylist = b[118] != 0;
  h.playOneRandom = b[119] != 0;
  h.exitOnMouseMove = b[120] != 0;
  h.exitOnMouseButton = b[121] != 0;
  h.exitOnKeyboard = b[122] != 0;
  h.exitOnEscape = b[123] != 0;
  h.disableDualMonitor = b[124] != 0;
  h.wallpaperKeyEnabled = b[125] != 0;
  h.hideGeneralTab = b[126] != 0;
  h.hidePositionTab = b[127] != 0;
  h.hideEffectsTab = b[128] != 0;
  h.hideSoundTab = b[129] != 0;
  h.hideBehaviorTab = b[130] != 0;
  h.effectSpeed = GetI32(b + 132);
  h.backgroundExt = GetChars(b + 136, 5);
  h.exitBannerExt = GetChars(b + 141, 5);
  h.logoExt = GetChars(b + 146, 5);
  h.logoPosition = GetI32(b + 200);
  h.logoMarginX = GetI32(b + 204);
  h.logoMarginY = GetI32(b + 208);
  h.logoTransparentColor = GetU32(b + 212);
  return h;
}

void EncodeHeader(const PackageHeader& h, uint8_t* b) {
  std::memset(b, 0, kHeaderSize);
  PutI32(b + 0, h.packageSize);
  PutI32(b + 4, static_cast<int32_t>(h.fileSizeSlot));
  PutI32(b + 8, h.itemCount);
  PutI32(b + 12, h.melodyCount);
  PutI32(b + 16, h.maskCount);
  PutI32(b + 20, h.secondsPerItem);
  PutI32(b + 24, h.displayOrder);
  PutI32(b + 28, h.itemRecordsSize);
  PutI32(b + 32, h.backgroundPackedSize);
  PutI32(b + 36, h.backgroundSize);
  PutI32(b + 40, h.maskRecordsSize);
  PutI32(b + 44, h.previewImageSize);
  PutI32(b + 48, h.melodySectionSize);
  PutI32(b + 56, h.configBannerSize);
  PutI32(b + 60, h.flashControlSize);
  PutI32(b + 64, h.exitBannerPackedSize);
  PutI32(b + 68, h.exitBannerSize);
  PutI32(b + 72, h.logoSize);
  PutI32(b + 76, h.logoPackedSize);
  PutI32(b + 80, h.soundRecordsSize);
  PutI32(b + 84, h.soundCount);
  PutU32(b + 88, h.backgroundColor);
  PutU32(b + 92, h.backgroundColor2);
  PutI32(b + 96, h.gradientStyle);
  PutI32(b + 100, h.backgroundPictureMode);
  b[104] = h.useDesktopBackground;
  b[105] = h.randomColors;
  b[106] = h.randomGradient;
  b[107] = h.repaintBackgroundPerItem;
  PutI32(b + 108, h.sizeMode);
  b[112] = h.loopMusic;
  b[113] = h.muteSounds;
  b[114] = h.shuffleMusic;
  b[115] = h.startOnDesktop;
  b[116] = h.firstItemIsIntro;
  b[117] = h.videoSoundOff;
  b[118] = h.allowCustomPlaylist;
  b[119] = h.playOneRandom;
  b[120] = h.exitOnMouseMove;
  b[121] = h.exitOnMouseButton;
  b[122] = h.exitOnKeyboard;
  b[123] = h.exitOnEscape;
  b[124] = h.disableDualMonitor;
  b[125] = h.wallpaperKeyEnabled;
  b[126] = h.hideGeneralTab;
  b[127] = h.hidePositionTab;
  b[128] = h.hideEffectsTab;
  b[129] = h.hideSoundTab;
  b[130] = h.hideBehaviorTab;
  PutI32(b + 132, h.effectSpeed);
  PutChars(b + 136, 5, h.backgroundExt);
  PutChars(b + 141, 5, h.exitBannerExt);
  PutChars(b + 146, 5, h.logoExt);
  PutI32(b + 200, h.logoPosition);
  PutI32(b + 204, h.logoMarginX);
  PutI32(b + 208, h.logoMarginY);
  PutU32(b + 212, h.logoTransparentColor);
}

ItemRecord DecodeItemRecord(const uint8_t* b) {
  ItemRecord r;
  r.entry = GetEntry(b);
  r.extension = GetChars(b + 12, 5);
  r.captionPosition = GetI32(b + 20);
  r.captionColor = GetU32(b + 24);
  r.captionMarginX = GetI32(b + 28);
  r.captionMarginY = GetI32(b + 32);
  r.captionBackColor = GetU32(b + 36);
  r.captionFontName = GetShortString(b + 40, kShortStringMax);
  r.captionFontStyle = GetI32(b + 292);
  r.captionFontSize = GetI32(b + 296);
  r.captionText = GetShortString(b + 300, kShortStringMax);
  r.captionTransparent = GetI32(b + 552);
  r.captionSmooth = GetI32(b + 556);
  r.captionShadow = GetI32(b + 560);
  r.durationSeconds = GetI32(b + 564);
  r.sizeMode = GetI32(b + 568);
  r.maskIndex = GetI32(b + 572);
  r.soundIndex = GetI32(b + 576);
  r.imageFlags = GetI32(b + 580);
  r.effects = GetShortString(b + 584, kShortStringMax);
  r.effectSpeed = GetI32(b + 836);
  return r;
}

void EncodeItemRecord(const ItemRecord& r, uint8_t* b) {
  std::memset(b, 0, kItemRecordSize);
  PutEntry(b, r.entry);
  PutChars(b + 12, 5, r.extension);
  PutI32(b + 20, r.captionPosition);
  PutU32(b + 24, r.captionColor);
  PutI32(b + 28, r.captionMarginX);
  PutI32(b + 32, r.captionMarginY);
  PutU32(b + 36, r.captionBackColor);
  PutShortString(b + 40, kShortStringMax, r.captionFontName);
  PutI32(b + 292, r.captionFontStyle);
  PutI32(b + 296, r.captionFontSize);
  PutShortString(b + 300, kShortStringMax, r.captionText);
  PutI32(b + 552, r.captionTransparent);
  PutI32(b + 556, r.captionSmooth);
  PutI32(b + 560, r.captionShadow);
  PutI32(b + 564, r.durationSeconds);
  PutI32(b + 568, r.sizeMode);
  PutI32(b + 572, r.maskIndex);
  PutI32(b + 576, r.soundIndex);
  PutI32(b + 580, r.imageFlags);
  PutShortString(b + 584, kShortStringMax, r.effects);
  PutI32(b + 836, r.effectSpeed);
}

MaskRecord DecodeMaskRecord(const uint8_t* b) { return {GetEntry(b), b[12]}; }

void EncodeMaskRecord(const MaskRecord& r, uint8_t* b) {
  std::memset(b, 0, kMaskRecordSize);
  PutEntry(b, r.entry);
  b[12] = r.maskFormat;
}

SoundRecord DecodeSoundRecord(const uint8_t* b) { return {GetEntry(b), GetShortString(b + 12, 7)}; }

void EncodeSoundRecord(const SoundRecord& r, uint8_t* b) {
  std::memset(b, 0, kSoundRecordSize);
  PutEntry(b, r.entry);
  PutShortString(b + 12, 7, r.extension);
}

MelodyRecord DecodeMelodyRecord(const uint8_t* b) { return {GetEntry(b), GetChars(b + 12, 5)}; }

void EncodeMelodyRecord(const MelodyRecord& r, uint8_t* b) {
  std::memset(b, 0, kMelodyRecordSize);
  PutEntry(b, r.entry);
  PutChars(b + 12, 5, r.extension);
}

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
  for (int i = 1; i < static_cast<int>(k); ++i) sum += SectionSize(h, static_cast<Section>(i));
  return sum;
}

}  // namespace saver
