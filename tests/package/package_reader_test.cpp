/*
 * These tests build packages from a PackageContent, put them behind fake player bytes in a
 * temporary file and read them back. FullContent supplies the two broad tests: one compares all
 * the fields and entries after a round trip, the other checks that each section starts where the
 * header's sizes place it. The remaining tests use small packages, some of them patched in place
 * at fixed offsets from the header. The header is the last block of the file, so they find it by
 * counting kTrailerSize back from the end.
 */
#include "package/package_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "package/extract.h"
#include "support/test_files.h"

namespace saver {
namespace {

using test::PutI32At;
using test::RandomBytes;
using test::TempDir;
using test::WritePackagedFile;

// Every header field, string and record field set to a value of its own.
PackageContent FullContent() {
  PackageContent c;
  PackageHeader& h = c.header;
  h.secondsPerItem = 17;
  h.displayOrder = 2;
  h.backgroundColor = 0x00112233;
  h.backgroundColor2 = 0x00445566;
  h.gradientStyle = 7;
  h.backgroundPictureMode = 3;
  h.useDesktopBackground = true;
  h.randomColors = true;
  // A flag has only two values, so the flags mix true and false. Two exchanged flags show up only
  // where their values differ.
  h.randomGradient = false;
  h.repaintBackgroundPerItem = true;
  h.sizeMode = 5;
  h.loopMusic = true;
  h.muteSounds = false;
  h.shuffleMusic = true;
  h.startOnDesktop = true;
  h.firstItemIsIntro = true;
  h.videoSoundOff = true;
  h.allowCustomPlaylist = false;
  h.playOneRandom = true;
  h.exitOnMouseMove = false;
  h.exitOnMouseButton = true;
  h.exitOnKeyboard = false;
  h.exitOnEscape = true;
  h.disableDualMonitor = true;
  h.wallpaperKeyEnabled = true;
  h.hideGeneralTab = true;
  h.hidePositionTab = false;
  h.hideEffectsTab = true;
  h.hideSoundTab = false;
  h.hideBehaviorTab = true;
  h.effectSpeed = 9;
  h.backgroundExt = ".JPEG";
  h.exitBannerExt = ".PNG";
  h.logoExt = ".GIF";
  h.logoPosition = 8;
  // Negative here and positive below, so a margin that lost its sign or was swapped with the other
  // fails the comparison.
  h.logoMarginX = -12;
  h.logoMarginY = 34;
  h.logoTransparentColor = 0x00FF00FF;
  // Each string carries its own index, so a block read one string too early or too late cannot
  // compare equal.
  for (int i = 0; i < kStringCount; ++i) c.strings.all[size_t(i)] = "string " + std::to_string(i);
  // This must follow the loop, which fills the same slot. The length is given as 3, so the bytes
  // are taken by count and not as text.
  c.strings.defaultEffects() = std::string("\x01\x73\x78", 3);
  // The six blobs differ in length, from 301 to 806 bytes, so an exchanged size or a wrong section
  // start gives different bytes.
  c.flashControl = RandomBytes(301, 1);
  c.previewImage = RandomBytes(402, 2);
  c.configBanner = RandomBytes(503, 3);
  c.exitBanner = RandomBytes(604, 4);
  c.logo = RandomBytes(705, 5);
  c.background = RandomBytes(806, 6);

  // The loop index picks the variants: durations are 3, 4 and -2, size modes -1, 0 and 1. Negative
  // settings thus have to survive the round trip beside ordinary ones.
  for (int i = 0; i < 3; ++i) {
    PackageContent::Item it;
    ItemRecord& r = it.record;
    r.extension = i == 0 ? ".JPG" : i == 1 ? ".MPEG" : ".SWF";
    r.captionPosition = 4 + i;
    r.captionColor = 0x00ABCDEFu + uint32_t(i);
    r.captionMarginX = -5 - i;
    r.captionMarginY = 6 + i;
    // The top bit is set, so this value would be negative as a signed 32-bit number. All 32 bits
    // must come back.
    r.captionBackColor = 0x80000005u;
    // Fills the name to kShortStringMax characters, the longest case, with a different letter for
    // each item.
    r.captionFontName = std::string(kShortStringMax, char('a' + i));
    r.captionFontStyle = 15;
    r.captionFontSize = 24 + i;
    r.captionText = "Line one\r\nLine two " + std::to_string(i);
    r.captionTransparent = 1;
    r.captionSmooth = i;
    r.captionShadow = 1 - (i & 1);
    r.durationSeconds = i == 2 ? -2 : 3 + i;
    r.sizeMode = i - 1;
    // Item 0 refers to the first mask and item 1, on the next line, to the second sound. The
    // others hold -1, which must stay distinct from index 0.
    r.maskIndex = i == 0 ? 0 : -1;
    r.soundIndex = i == 1 ? 1 : -1;
    r.imageFlags = 7;
    r.effects = std::string(1, char(100 + i));
    r.effectSpeed = i == 0 ? -1 : 10;
    // Items 0 and 2 are packed and item 1 is stored raw, with lengths of 1000, 1100 and 1200
    // bytes, so both storage forms are read from one package.
    it.data = {RandomBytes(1000 + size_t(i) * 100, 10 + uint32_t(i)), i != 1};
    c.items.push_back(it);
  }
  // The inner empty braces leave the entry location at its default, because the location in the
  // file is settled only when the package is built. As in the sounds and melodies below, one entry
  // is packed and one is raw.
  c.masks.push_back({{{}, 1}, {RandomBytes(64, 20), true}});
  c.masks.push_back({{{}, 7}, {RandomBytes(65, 21), false}});
  c.sounds.push_back({{{}, ".WAV"}, {RandomBytes(90, 30), true}});
  c.sounds.push_back({{{}, ".MIDI12"}, {RandomBytes(91, 31), false}});
  c.melodies.push_back({{{}, ".MP3"}, {RandomBytes(2000, 40), true}});
  c.melodies.push_back({{{}, ".MID"}, {RandomBytes(2001, 41), false}});
  return c;
}

// Extracts an entry and returns its bytes (empty when extraction failed).
Bytes Extracted(const std::string& file, const TempDir& dir, int64_t position,
                const EntryLocation& e) {
  // Each call writes to the same file name, which works because the bytes are read back before the
  // next call.
  const std::string out = dir.File("entry.out");
  // The entries compared in this way are not empty, so the empty result of a failed extraction
  // cannot pass for a match.
  if (!ExtractEntry(file, out, e.packed(), position, e.packedSize, e.dataSize)) return {};
  return ReadFileBytes(out);
}

// Compares the header as a whole, so a field the reader forgets fails here without a check of its
// own. Records are compared the same way once their locations have been dealt with.
TEST(PackageReader, RoundTripKeepsEveryFieldAndEntry) {
  TempDir dir;
  const PackageContent c = FullContent();
  const std::string file = dir.File("show.scr");
  const Bytes all = WritePackagedFile(file, c);

  Package p;
  ASSERT_TRUE(ReadPackageFile(file, p, true));

  // Setting fields as given; counts and sizes as the writer computed them.
  PackageHeader expected = c.header;
  // Copied from the result, so the comparison of whole headers cannot judge it. A separate check
  // below sets it against the file's length less the player's.
  expected.packageSize = p.header.packageSize;
  expected.fileSizeSlot = int64_t(all.size());
  expected.itemCount = 3;
  expected.maskCount = 2;
  expected.soundCount = 2;
  expected.melodyCount = 2;
  // Record sections hold records alone, three for the items. Melodies have no such line, since
  // their records and data share melodySectionSize.
  expected.itemRecordsSize = 3 * kItemRecordSize;
  expected.maskRecordsSize = 2 * kMaskRecordSize;
  expected.soundRecordsSize = 2 * kSoundRecordSize;
  expected.flashControlSize = 301;
  expected.previewImageSize = 402;
  expected.configBannerSize = 503;
  expected.exitBannerSize = 604;
  expected.logoSize = 705;
  expected.backgroundSize = 806;
  // A packed length depends on the compression, so this and the next values are taken from the
  // result. The section test proves them by extracting from the positions they lead to.
  expected.exitBannerPackedSize = p.header.exitBannerPackedSize;
  expected.logoPackedSize = p.header.logoPackedSize;
  expected.backgroundPackedSize = p.header.backgroundPackedSize;
  expected.melodySectionSize = p.header.melodySectionSize;
  EXPECT_EQ(p.header, expected);
  EXPECT_EQ(p.header.packageSize, int32_t(all.size() - test::FakePlayerBytes().size()));
  EXPECT_EQ(p.strings, c.strings);

  ASSERT_EQ(p.items.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // A copy, because its entry location is replaced below before the comparison.
    ItemRecord got = p.items[i];
    EXPECT_EQ(got.entry.dataSize, int32_t(c.items[i].data.bytes.size()));
    EXPECT_EQ(got.entry.packed(), c.items[i].data.packed);
    EXPECT_EQ(Extracted(file, dir, p.EntryPosition(got.entry), got.entry), c.items[i].data.bytes);
    // The input record never had a real location. With its default put back, the comparison covers
    // the remaining fields, while the location has already been proved by extraction.
    got.entry = c.items[i].record.entry;
    EXPECT_EQ(got, c.items[i].record) << "item " << i;
  }
  ASSERT_EQ(p.masks.size(), 2u);
  ASSERT_EQ(p.sounds.size(), 2u);
  ASSERT_EQ(p.melodies.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(p.masks[i].maskFormat, c.masks[i].record.maskFormat);
    EXPECT_EQ(Extracted(file, dir, p.EntryPosition(p.masks[i].entry), p.masks[i].entry),
              c.masks[i].data.bytes);
    EXPECT_EQ(p.sounds[i].extension, c.sounds[i].record.extension);
    EXPECT_EQ(Extracted(file, dir, p.EntryPosition(p.sounds[i].entry), p.sounds[i].entry),
              c.sounds[i].data.bytes);
    EXPECT_EQ(p.melodies[i].extension, c.melodies[i].record.extension);
    // Melodies need MelodyPosition, since their displacements have another base than those of
    // items, masks and sounds. EntryPosition would point to the wrong bytes.
    EXPECT_EQ(Extracted(file, dir, p.MelodyPosition(p.melodies[i].entry), p.melodies[i].entry),
              c.melodies[i].data.bytes);
  }
  // Melody displacements count from the melody section: the first one lies
  // right after the records, never at 0.
  EXPECT_EQ(p.melodies[0].entry.dataOffset, 2 * kMelodyRecordSize);
}

// Adds up the header's sizes independently of SectionOffset and then looks at the bytes found
// there, so an error shared by writer and reader in the arithmetic still shows.
TEST(PackageReader, SectionsLieWhereTheSizesSayWithAllElevenPresent) {
  TempDir dir;
  const PackageContent c = FullContent();
  const std::string file = dir.File("show.scr");
  const Bytes all = WritePackagedFile(file, c);
  Package p;
  ASSERT_TRUE(ReadPackageFile(file, p, true));
  const PackageHeader& h = p.header;

  const int64_t start = int64_t(test::FakePlayerBytes().size());
  EXPECT_EQ(p.packageStart(), start);
  // The order is that of the sections in the file. Blobs that are stored packed count with their
  // packed size, as that is the room they take.
  const int32_t sizes[] = {h.flashControlSize,     h.previewImageSize, h.configBannerSize,
                           h.exitBannerPackedSize, h.logoPackedSize,   h.itemRecordsSize,
                           h.maskRecordsSize,      h.soundRecordsSize, h.backgroundPackedSize,
                           h.melodySectionSize};
  // Running start of the next section. The first three sizes are 301, 402 and 503, so sections 1
  // to 4 start at 0, 301, 703 and 1206.
  int64_t expected = 0;
  for (int k = 1; k <= 11; ++k) {
    EXPECT_EQ(SectionOffset(h, Section(k)), expected) << "S(" << k << ")";
    // The strings, section 11, come last and have no size in the array, so only their start is
    // checked.
    if (k <= 10) {
      // An empty section would start where the next one does, and a size left out of the sum would
      // then go unnoticed.
      EXPECT_GT(sizes[k - 1], 0) << "section " << k << " is present";
      expected += sizes[k - 1];
    }
  }
  // Copies stored bytes straight from the file image, which suits only the three sections kept
  // unpacked.
  auto at = [&](Section k, size_t n) {
    auto b = all.begin() + p.SectionStart(k);
    return Bytes(b, b + ptrdiff_t(n));
  };
  EXPECT_EQ(at(Section::FlashControl, 301), c.flashControl);
  EXPECT_EQ(at(Section::PreviewImage, 402), c.previewImage);
  EXPECT_EQ(at(Section::ConfigBanner, 503), c.configBanner);
  // These blobs have no record, so a location is put together from the header's sizes. Its leading
  // 0 plays no part, because Extracted takes the position separately.
  EXPECT_EQ(Extracted(file, dir, p.SectionStart(Section::ExitBanner),
                      {0, h.exitBannerSize, h.exitBannerPackedSize}),
            c.exitBanner);
  EXPECT_EQ(Extracted(file, dir, p.SectionStart(Section::Logo), {0, h.logoSize, h.logoPackedSize}),
            c.logo);
  EXPECT_EQ(Extracted(file, dir, p.SectionStart(Section::Background),
                      {0, h.backgroundSize, h.backgroundPackedSize}),
            c.background);
}

// 65535 is the largest length that the two-byte prefix can hold. If the reader cut it short, the
// strings after it would be read from the wrong place.
TEST(PackageReader, StringsOfLengthZeroAndMaximum) {
  TempDir dir;
  PackageContent c;
  c.strings.title() = "";
  c.strings.all[PackageStrings::AboutText] = std::string(65535, 'x');
  c.strings.all[PackageStrings::TranslationTable] = "last";
  const std::string file = dir.File("s.scr");
  WritePackagedFile(file, c);
  Package p;
  ASSERT_TRUE(ReadPackageFile(file, p, false));
  EXPECT_EQ(p.strings.title(), "");
  EXPECT_EQ(p.strings.aboutText().size(), 65535u);
  EXPECT_EQ(p.strings.translationTable(), "last");
}

// The start of the melody section follows from the sizes before it, so the records are still found
// when its own size is wrong. The strings come after it and depend on that size.
TEST(PackageReader, MelodySectionThatDoesNotCoverItsRecordsMisplacesOnlyTheStrings) {
  TempDir dir;
  PackageContent c;
  c.strings.title() = "Title";
  // Zero melody bytes, so that strings read from the wrong place still fit.
  c.melodies.push_back({{{}, ".MID"}, {Bytes(100, 0), false}});
  Bytes all = test::FakePlayerBytes();
  const Bytes package = BuildPackage(c);
  all.insert(all.end(), package.begin(), package.end());
  // With 0 here the strings seem to start where the melody section does, so the reader takes the
  // melody record's bytes for the first strings.
  PutI32At(all, all.size() - kTrailerSize + 48, 0);  // melodySectionSize
  const std::string file = dir.File("m.scr");
  WriteFileBytes(file, all);

  Package p;
  // The reading succeeds all the same: a wrong melody size is not reported as damage as long as
  // the misplaced strings fit.
  ASSERT_TRUE(ReadPackageFile(file, p, true));
  ASSERT_EQ(p.melodies.size(), 1u);
  EXPECT_EQ(p.melodies[0].extension, ".MID");
  EXPECT_NE(p.strings.title(), "Title");
}

// Damaged packages: each case spoils a valid one and must read as damaged,
// the reason naming the check that failed.
TEST(PackageReader, DamagedPackagesFail) {
  PackageContent c;
  c.strings.title() = "ok";
  c.items.push_back({{}, {RandomBytes(50, 1), true}});
  c.masks.push_back({{}, {RandomBytes(50, 2), true}});
  c.sounds.push_back({{{}, ".WAV"}, {RandomBytes(50, 3), true}});
  c.melodies.push_back({{{}, ".MP3"}, {RandomBytes(50, 4), true}});
  Bytes good = test::FakePlayerBytes();
  const Bytes package = BuildPackage(c);
  good.insert(good.end(), package.begin(), package.end());
  const size_t hdr = good.size() - kTrailerSize;
  // The 18th string's length: after "ok" (2 + 2 bytes) and 16 empty strings.
  const size_t lastLength = test::FakePlayerBytes().size() +
                            size_t(
                                SectionOffset(DecodeHeader(good.data() + hdr), Section::Strings)) +
                            4 + 16 * 2;

  // The reason is searched for inside the message, so a case can leave out numbers that depend on
  // the file's length.
  struct Case {
    const char* name;
    std::function<void(Bytes&)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"bare player, no package", [](Bytes& b) { b = test::FakePlayerBytes(5000); },
       "header: no package mark"},
      {"empty file", [](Bytes& b) { b.clear(); },
       "header: file of 0 bytes shorter than the 230-byte"},
      {"shorter than 230 bytes", [](Bytes& b) { b.erase(b.begin(), b.end() - 229); },
       "header: file of 229 bytes shorter than the 230-byte"},
      {"last magic byte", [](Bytes& b) { b.back() = 'Q'; }, "header: no package mark"},
      {"first magic byte", [](Bytes& b) { b[b.size() - 10] = 'Q'; }, "header: no package mark"},
      {"magic in lower case", [](Bytes& b) { std::copy_n("kestrelpak", 10, b.end() - 10); },
       "header: no package mark"},
      {"negative package size", [&](Bytes& b) { PutI32At(b, hdr + 0, -5); },
       "header: package size -5 outside"},
      {"package larger than the file",
       [&](Bytes& b) { PutI32At(b, hdr + 0, int32_t(b.size()) + 1); }, "header: package size"},
      {"package smaller than its header", [&](Bytes& b) { PutI32At(b, hdr + 0, 229); },
       "header: package size 229 outside"},
      {"negative section size", [&](Bytes& b) { PutI32At(b, hdr + 76, -1); },
       "section size -1 negative"},
      {"sections overflowing 32 bits",
       [&](Bytes& b) {
         // Ten sizes of 2147483647 add up to 21474836470. In 32 bits that sum would wrap to -10
         // and look small, so the check needs wider arithmetic.
         for (int off : {28, 32, 40, 44, 48, 56, 60, 64, 76, 80})
           PutI32At(b, hdr + size_t(off), 0x7FFFFFFF);
       },
       "header: sections end at"},
      {"sections running into the header",
       [&](Bytes& b) { PutI32At(b, hdr + 60, int32_t(b.size())); }, "header: sections end at"},
      {"item count beyond its section", [&](Bytes& b) { PutI32At(b, hdr + 8, 2); },
       "item records: 2 records of"},
      {"negative item count", [&](Bytes& b) { PutI32At(b, hdr + 8, -1); },
       "item records: count -1 negative"},
      {"mask count beyond its section", [&](Bytes& b) { PutI32At(b, hdr + 16, 2); },
       "mask records: 2 records of"},
      {"sound count beyond its section", [&](Bytes& b) { PutI32At(b, hdr + 84, 100000); },
       "sound records: 100000 records of"},
      {"melody count beyond the file", [&](Bytes& b) { PutI32At(b, hdr + 12, 0x7FFFFFFF); },
       "melody records: 2147483647 records of"},
      {"string block running past the end",
       [&](Bytes& b) {
         // The last string's length says more bytes than lie before the header.
         b[lastLength] = 0xFF;
         // Two FF bytes make 65535 in either byte order.
         b[lastLength + 1] = 0xFF;
       },
       "string 17: length 65535 beyond the package body"},
  };
  TempDir dir;
  for (const Case& k : cases) {
    // A fresh copy for each case, so damage does not add up and the reason found belongs to this
    // case alone.
    Bytes b = good;
    k.spoil(b);
    const std::string file = dir.File("d.scr");
    WriteFileBytes(file, b);
    Package p;
    const Result<void> fromFile = ReadPackageFile(file, p, true);
    // An assertion, because the failure and its message are read next and exist only when the
    // reading failed.
    ASSERT_FALSE(fromFile) << k.name;
    EXPECT_EQ(fromFile.failure().kind, Failure::Kind::Damaged) << k.name;
    EXPECT_NE(fromFile.message().find(k.reason), std::string::npos)
        << k.name << ": " << fromFile.message();
    Package m;
    const Result<void> fromMemory = ReadPackageBytes(b.data(), b.size(), m, true);
    ASSERT_FALSE(fromMemory) << k.name;
    // Both ways of reading must apply the same checks in the same order, or a file with damage
    // would be explained differently from memory.
    EXPECT_EQ(fromMemory.message(), fromFile.message()) << k.name;
  }
  // The unspoilt package reads, so each failure above is the spoiling's; from
  // memory it reads the same.
  WriteFileBytes(dir.File("good.scr"), good);
  Package p, m;
  EXPECT_TRUE(ReadPackageFile(dir.File("good.scr"), p, true));
  ASSERT_TRUE(ReadPackageBytes(good.data(), good.size(), m, true));
  EXPECT_EQ(m.header, p.header);
  EXPECT_EQ(m.strings.all, p.strings.all);
  EXPECT_EQ(m.items, p.items);
  EXPECT_EQ(m.masks, p.masks);
  EXPECT_EQ(m.sounds, p.sounds);
  EXPECT_EQ(m.melodies, p.melodies);
  // A file that cannot be opened is told apart from a damaged one by its kind, and the message
  // names the file.
  const Result<void> missing = ReadPackageFile(dir.File("missing.scr"), p, true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.failure().kind, Failure::Kind::CannotOpen);
  EXPECT_NE(missing.message().find("missing.scr"), std::string::npos) << missing.message();
}

// The same file is read twice. The item count of 5 does not fit a section holding one record,
// which matters only when the last argument asks for records.
TEST(PackageReader, SettingsOnlyReadingSkipsTheRecords) {
  PackageContent c;
  c.items.push_back({{}, {RandomBytes(5, 1), true}});
  Bytes b = test::FakePlayerBytes();
  const Bytes package = BuildPackage(c);
  b.insert(b.end(), package.begin(), package.end());
  PutI32At(b, b.size() - kTrailerSize + 8, 5);  // item count no longer fits
  TempDir dir;
  WriteFileBytes(dir.File("x.scr"), b);
  Package p;
  EXPECT_TRUE(ReadPackageFile(dir.File("x.scr"), p, false));
  EXPECT_FALSE(ReadPackageFile(dir.File("x.scr"), p, true));
}

}  // namespace
}  // namespace saver
