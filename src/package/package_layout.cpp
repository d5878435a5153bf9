/*
 * Holds the tables that tie each header and record member to its byte offset, its coding and, for
 * texts, its greatest length. The coding functions walk them through the span getters, so a
 * changed offset or length changes the package format for reading and writing at once. Record
 * offsets count from the start of the block and begin at 12, after the entry location. A further
 * table names the strings in use, and an index missing from it counts as reserved.
 */
#include "package/package_layout.h"

#include <algorithm>
#include <iterator>

namespace saver {
namespace {

using K = FieldKind;
using S = FieldSource;
using H = PackageHeader;
using I = ItemRecord;

// Offsets are written out rather than summed, because the block has gaps: bytes 52 to 55, 131, 151
// to 199 and 216 to 219 belong to no field. They are ignored on decoding and zero on encoding.
// Lines without a source default to Author, so a new count or size needs S::Writer spelled out.
// The fileSizeSlot member is 64 bits wide but has only 4 bytes here, up to itemCount at 8.
const LayoutField<H> kHeader[] = {
    {"packageSize", 0, K::Int, &H::packageSize, 0, S::Writer},
    {"fileSizeSlot", 4, K::Int, &H::fileSizeSlot, 0, S::Reader},
    {"itemCount", 8, K::Int, &H::itemCount, 0, S::Writer},
    {"melodyCount", 12, K::Int, &H::melodyCount, 0, S::Writer},
    {"maskCount", 16, K::Int, &H::maskCount, 0, S::Writer},
    {"secondsPerItem", 20, K::Int, &H::secondsPerItem},
    {"displayOrder", 24, K::Int, &H::displayOrder},
    {"itemRecordsSize", 28, K::Int, &H::itemRecordsSize, 0, S::Writer},
    {"backgroundPackedSize", 32, K::Int, &H::backgroundPackedSize, 0, S::Writer},
    {"backgroundSize", 36, K::Int, &H::backgroundSize, 0, S::Writer},
    {"maskRecordsSize", 40, K::Int, &H::maskRecordsSize, 0, S::Writer},
    {"previewImageSize", 44, K::Int, &H::previewImageSize, 0, S::Writer},
    {"melodySectionSize", 48, K::Int, &H::melodySectionSize, 0, S::Writer},
    {"configBannerSize", 56, K::Int, &H::configBannerSize, 0, S::Writer},
    {"flashControlSize", 60, K::Int, &H::flashControlSize, 0, S::Writer},
    {"exitBannerPackedSize", 64, K::Int, &H::exitBannerPackedSize, 0, S::Writer},
    {"exitBannerSize", 68, K::Int, &H::exitBannerSize, 0, S::Writer},
    {"logoSize", 72, K::Int, &H::logoSize, 0, S::Writer},
    {"logoPackedSize", 76, K::Int, &H::logoPackedSize, 0, S::Writer},
    {"soundRecordsSize", 80, K::Int, &H::soundRecordsSize, 0, S::Writer},
    {"soundCount", 84, K::Int, &H::soundCount, 0, S::Writer},
    {"backgroundColor", 88, K::Colour, &H::backgroundColor},
    {"backgroundColor2", 92, K::Colour, &H::backgroundColor2},
    {"gradientStyle", 96, K::Int, &H::gradientStyle},
    {"backgroundPictureMode", 100, K::Int, &H::backgroundPictureMode},
    {"useDesktopBackground", 104, K::Flag, &H::useDesktopBackground},
    {"randomColors", 105, K::Flag, &H::randomColors},
    {"randomGradient", 106, K::Flag, &H::randomGradient},
    {"repaintBackgroundPerItem", 107, K::Flag, &H::repaintBackgroundPerItem},
    {"sizeMode", 108, K::Int, &H::sizeMode},
    {"loopMusic", 112, K::Flag, &H::loopMusic},
    {"muteSounds", 113, K::Flag, &H::muteSounds},
    {"shuffleMusic", 114, K::Flag, &H::shuffleMusic},
    {"startOnDesktop", 115, K::Flag, &H::startOnDesktop},
    {"firstItemIsIntro", 116, K::Flag, &H::firstItemIsIntro},
    {"videoSoundOff", 117, K::Flag, &H::videoSoundOff},
    {"allowCustomPlaylist", 118, K::Flag, &H::allowCustomPlaylist},
    {"playOneRandom", 119, K::Flag, &H::playOneRandom},
    {"exitOnMouseMove", 120, K::Flag, &H::exitOnMouseMove},
    {"exitOnMouseButton", 121, K::Flag, &H::exitOnMouseButton},
    {"exitOnKeyboard", 122, K::Flag, &H::exitOnKeyboard},
    {"exitOnEscape", 123, K::Flag, &H::exitOnEscape},
    {"disableDualMonitor", 124, K::Flag, &H::disableDualMonitor},
    {"wallpaperKeyEnabled", 125, K::Flag, &H::wallpaperKeyEnabled},
    {"hideGeneralTab", 126, K::Flag, &H::hideGeneralTab},
    {"hidePositionTab", 127, K::Flag, &H::hidePositionTab},
    {"hideEffectsTab", 128, K::Flag, &H::hideEffectsTab},
    {"hideSoundTab", 129, K::Flag, &H::hideSoundTab},
    {"hideBehaviorTab", 130, K::Flag, &H::hideBehaviorTab},
    {"effectSpeed", 132, K::Int, &H::effectSpeed},
    {"backgroundExt", 136, K::Chars, &H::backgroundExt, 5},
    {"exitBannerExt", 141, K::Chars, &H::exitBannerExt, 5},
    {"logoExt", 146, K::Chars, &H::logoExt, 5},
    {"logoPosition", 200, K::Int, &H::logoPosition},
    {"logoMarginX", 204, K::Int, &H::logoMarginX},
    {"logoMarginY", 208, K::Int, &H::logoMarginY},
    {"logoTransparentColor", 212, K::Colour, &H::logoTransparentColor},
};

// A string[251] field takes 252 bytes with its length byte, which fixes the offset after it:
// captionFontName at 40 ends where captionFontStyle starts at 292, captionText at 300 runs up to
// 552, and effects at 584 up to 836. The last field ends at 840, the record size. Bytes 17 to 19,
// after the five-character extension, are unused.
const LayoutField<I> kItem[] = {
    {"extension", 12, K::Chars, &I::extension, 5},
    {"captionPosition", 20, K::Int, &I::captionPosition},
    {"captionColor", 24, K::Colour, &I::captionColor},
    {"captionMarginX", 28, K::Int, &I::captionMarginX},
    {"captionMarginY", 32, K::Int, &I::captionMarginY},
    {"captionBackColor", 36, K::Colour, &I::captionBackColor},
    {"captionFontName", 40, K::Text, &I::captionFontName, kShortStringMax},
    {"captionFontStyle", 292, K::Int, &I::captionFontStyle},
    {"captionFontSize", 296, K::Int, &I::captionFontSize},
    {"captionText", 300, K::Text, &I::captionText, kShortStringMax},
    {"captionTransparent", 552, K::Int, &I::captionTransparent},
    {"captionSmooth", 556, K::Int, &I::captionSmooth},
    {"captionShadow", 560, K::Int, &I::captionShadow},
    {"durationSeconds", 564, K::Int, &I::durationSeconds},
    {"sizeMode", 568, K::Int, &I::sizeMode},
    {"maskIndex", 572, K::Int, &I::maskIndex},
    {"soundIndex", 576, K::Int, &I::soundIndex},
    {"imageFlags", 580, K::Int, &I::imageFlags},
    {"effects", 584, K::Effects, &I::effects, kShortStringMax},
    {"effectSpeed", 836, K::Int, &I::effectSpeed},
};

// One byte at 12 is used; bytes 13 to 15 fill the record up to 16.
const LayoutField<MaskRecord> kMask[] = {
    {"maskFormat", 12, K::Byte, &MaskRecord::maskFormat},
};
// Unlike the extensions of items and melodies, this one has a length byte: 1 + 7 bytes from offset
// 12 end exactly at the record size of 20.
const LayoutField<SoundRecord> kSound[] = {
    {"extension", 12, K::Text, &SoundRecord::extension, 7},
};
// The record is as long as an item record, but only its first 17 bytes carry data: the entry
// location and this extension. The rest is skipped on decoding and zeroed on encoding.
const LayoutField<MelodyRecord> kMelody[] = {
    {"extension", 12, K::Chars, &MelodyRecord::extension, 5},
};

// The second column is the position in PackageStrings::all, not a byte offset, since these strings
// vary in length and must be read in sequence. Indexes 3 to 9, 14 and 15 have no line here and so
// count as reserved.
const StringField kStrings[] = {
    {"title", PackageStrings::Title, K::Text},
    {"aboutText", PackageStrings::AboutText, K::Text},
    {"websiteUrl", PackageStrings::WebsiteUrl, K::Text},
    {"helpKeyUrl", PackageStrings::HelpKeyUrl, K::Text},
    {"exitUrl", PackageStrings::ExitUrl, K::Text},
    {"bannerUrl", PackageStrings::BannerUrl, K::Text},
    {"exitBannerUrl", PackageStrings::ExitBannerUrl, K::Text},
    {"defaultEffects", PackageStrings::DefaultEffects, K::Effects},
    {"translationTable", PackageStrings::TranslationTable, K::Text},
};

}  // namespace

// The getters return views of the static tables, so a caller may keep the span but must not expect
// a copy.
std::span<const LayoutField<PackageHeader>> HeaderLayout() { return kHeader; }
std::span<const LayoutField<ItemRecord>> ItemLayout() { return kItem; }
std::span<const LayoutField<MaskRecord>> MaskLayout() { return kMask; }
std::span<const LayoutField<SoundRecord>> SoundLayout() { return kSound; }
std::span<const LayoutField<MelodyRecord>> MelodyLayout() { return kMelody; }
std::span<const StringField> StringLayout() { return kStrings; }

bool IsReservedString(int index) {
  // True for each index without a line in kStrings: 3 gives true and 10 gives false. The index is
  // not range-checked, so 18, one past the last string, also gives true.
  return std::none_of(std::begin(kStrings), std::end(kStrings),
                      [index](const StringField& s) { return s.index == index; });
}

}  // namespace saver
