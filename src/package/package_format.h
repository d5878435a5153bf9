// Layout of the content package appended to the player file: trailer, header,
// string block and the four record kinds. Pure data and byte coding, no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace saver {

inline constexpr std::string_view kPackageMagic = "KESTRELPAK";
inline constexpr int kMagicSize = 10;
inline constexpr int kHeaderSize = 220;
inline constexpr int kTrailerSize = kHeaderSize + kMagicSize;  // 230
inline constexpr int kItemRecordSize = 840;
inline constexpr int kMaskRecordSize = 16;
inline constexpr int kSoundRecordSize = 20;
inline constexpr int kMelodyRecordSize = 840;
inline constexpr int kStringCount = 18;
inline constexpr int kShortStringMax = 251;  // string[251] record fields
inline constexpr uint32_t kNoTransparentColor = 0x1FFFFFFF;

// The ten sized sections in file order; the string block (11) follows them.
enum class Section : int {
  FlashControl = 1,
  PreviewImage = 2,
  ConfigBanner = 3,
  ExitBanner = 4,
  Logo = 5,
  ItemRecords = 6,
  MaskRecords = 7,
  SoundRecords = 8,
  Background = 9,
  Melodies = 10,
  Strings = 11,
};

// The 220-byte header. In memory it is also the live settings record: after
// start-up the setting fields hold the user's stored values.
struct PackageHeader {
  int32_t packageSize = 0;
  // The stored value is ignored; after reading it holds the real file size.
  int64_t fileSizeSlot = 0;
  int32_t itemCount = 0;
  int32_t melodyCount = 0;
  int32_t maskCount = 0;
  int32_t secondsPerItem = 0;
  int32_t displayOrder = 0;
  int32_t itemRecordsSize = 0;
  int32_t backgroundPackedSize = 0;
  int32_t backgroundSize = 0;
  int32_t maskRecordsSize = 0;
  int32_t previewImageSize = 0;
  int32_t melodySectionSize = 0;
  int32_t configBannerSize = 0;
  int32_t flashControlSize = 0;
  int32_t exitBannerPackedSize = 0;
  int32_t exitBannerSize = 0;
  int32_t logoSize = 0;
  int32_t logoPackedSize = 0;
  int32_t soundRecordsSize = 0;
  int32_t soundCount = 0;
  uint32_t backgroundColor = 0;
  uint32_t backgroundColor2 = 0;
  int32_t gradientStyle = 0;
  int32_t backgroundPictureMode = 0;
  bool useDesktopBackground = false;
  bool randomColors = false;
  bool randomGradient = false;
  bool repaintBackgroundPerItem = false;
  int32_t sizeMode = 0;
  bool loopMusic = false;
  bool muteSounds = false;
  bool shuffleMusic = false;
  bool startOnDesktop = false;
  bool firstItemIsIntro = false;
  bool videoSoundOff = false;
  bool allowCustomPlaylist = false;
  bool playOneRandom = false;
  bool exitOnMouseMove = false;
  bool exitOnMouseButton = false;
  bool exitOnKeyboard = false;
  bool exitOnEscape = false;
  bool disableDualMonitor = false;
  bool wallpaperKeyEnabled = false;
  bool hideGeneralTab = false;
  bool hidePositionTab = false;
  bool hideEffectsTab = false;
  bool hideSoundTab = false;
  bool hideBehaviorTab = false;
  int32_t effectSpeed = 0;
  std::string backgroundExt;
  std::string exitBannerExt;
  std::string logoExt;
  int32_t logoPosition = 0;
  int32_t logoMarginX = 0;
  int32_t logoMarginY = 0;
  uint32_t logoTransparentColor = kNoTransparentColor;

  bool operator==(const PackageHeader&) const = default;
};

// The 18 length-prefixed strings, in file order.
struct PackageStrings {
  enum Index {
    Title = 0,
    AboutText = 1,
    WebsiteUrl = 2,
    HelpKeyUrl = 10,
    ExitUrl = 11,
    BannerUrl = 12,
    ExitBannerUrl = 13,
    DefaultEffects = 16,
    TranslationTable = 17,
  };
  std::array<std::string, kStringCount> all;

  std::string& title() { return all[Title]; }
  const std::string& title() const { return all[Title]; }
  const std::string& aboutText() const { return all[AboutText]; }
  const std::string& websiteUrl() const { return all[WebsiteUrl]; }
  const std::string& helpKeyUrl() const { return all[HelpKeyUrl]; }
  const std::string& exitUrl() const { return all[ExitUrl]; }
  const std::string& bannerUrl() const { return all[BannerUrl]; }
  const std::string& exitBannerUrl() const { return all[ExitBannerUrl]; }
  std::string& defaultEffects() { return all[DefaultEffects]; }
  const std::string& defaultEffects() const { return all[DefaultEffects]; }
  const std::string& translationTable() const { return all[TranslationTable]; }

  bool operator==(const PackageStrings&) const = default;
};

// The first three fields of every record: where the entry's bytes lie.
struct EntryLocation {
  int32_t dataOffset = 0;
  int32_t dataSize = 0;
  int32_t packedSize = 0;  // 0 = stored raw, dataSize bytes long

  bool packed() const { return packedSize > 0; }
  bool operator==(const EntryLocation&) const = default;
};

struct ItemRecord {
  EntryLocation entry;
  std::string extension;
  int32_t captionPosition = 0;
  uint32_t captionColor = 0;
  int32_t captionMarginX = 0;
  int32_t captionMarginY = 0;
  uint32_t captionBackColor = 0;
  std::string captionFontName;
  int32_t captionFontStyle = 0;
  int32_t captionFontSize = 0;
  std::string captionText;
  int32_t captionTransparent = 0;
  int32_t captionSmooth = 0;
  int32_t captionShadow = 0;
  int32_t durationSeconds = 0;
  int32_t sizeMode = -1;
  int32_t maskIndex = -1;
  int32_t soundIndex = -1;
  int32_t imageFlags = 0;
  std::string effects;
  int32_t effectSpeed = -1;

  bool operator==(const ItemRecord&) const = default;
};

struct MaskRecord {
  EntryLocation entry;
  uint8_t maskFormat = 0;  // 0 BMP, 1 PNG, other GIF

  bool operator==(const MaskRecord&) const = default;
};

struct SoundRecord {
  EntryLocation entry;
  std::string extension;

  bool operator==(const SoundRecord&) const = default;
};

struct MelodyRecord {
  EntryLocation entry;  // dataOffset counts from the melody section's start
  std::string extension;

  bool operator==(const MelodyRecord&) const = default;
};

// Byte coding of the fixed-size blocks. Decoders take exactly the block size;
// a record's decoder fills the record it is given (a reader decodes straight
// into its array), whose fields all come from the block.
PackageHeader DecodeHeader(const uint8_t* block);
void EncodeHeader(const PackageHeader& h, uint8_t* block);
ItemRecord DecodeItemRecord(const uint8_t* block);
void DecodeItemRecord(const uint8_t* block, ItemRecord& into);
void EncodeItemRecord(const ItemRecord& r, uint8_t* block);
MaskRecord DecodeMaskRecord(const uint8_t* block);
void DecodeMaskRecord(const uint8_t* block, MaskRecord& into);
void EncodeMaskRecord(const MaskRecord& r, uint8_t* block);
SoundRecord DecodeSoundRecord(const uint8_t* block);
void DecodeSoundRecord(const uint8_t* block, SoundRecord& into);
void EncodeSoundRecord(const SoundRecord& r, uint8_t* block);
MelodyRecord DecodeMelodyRecord(const uint8_t* block);
void DecodeMelodyRecord(const uint8_t* block, MelodyRecord& into);
void EncodeMelodyRecord(const MelodyRecord& r, uint8_t* block);

// S(k): the sum of the sizes of sections 1 .. k-1, so section k begins at
// packageStart + SectionOffset(h, k). 64-bit so damaged sizes cannot overflow.
int64_t SectionOffset(const PackageHeader& h, Section k);
// The stored size of section k (1 .. 10); the string block has none.
int32_t SectionSize(const PackageHeader& h, Section k);

}  // namespace saver
