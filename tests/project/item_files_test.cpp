// What the player cannot show, and the orders items are sorted into.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <optional>
#include <string>
#include <vector>

#include "project/item_check.h"
#include "project/item_order.h"
#include "project/show_project.h"
#include "slideshow/item_kind.h"
#include "slideshow/metafile.h"
#include "slideshow/picture_decode.h"
#include "support/gif_writer.h"
#include "support/test_files.h"

namespace saver {
namespace {

using test::TempDir;

// Builds small pictures in memory, some with a hand-made EXIF block, and uses them to test how
// item files are judged, added, classified, dated and sorted. Tables of cases pair file contents
// with the expected reason, kind or date. The project tests go through ShowProject and also check
// that its changes can be undone. Noise images come from a seed, so a picture can be made again
// with the same content.
Bytes Jpeg(uint32_t seed) { return test::ImageBytes(test::NoiseImage(16, 12, seed), "JPEG"); }

// A JPEG whose EXIF block gives `date` (19 characters) as DateTimeOriginal.
Bytes JpegTakenAt(const std::string& date, bool bigEndian, uint32_t seed = 1) {
  Bytes tiff;
  auto u16 = [&](uint32_t v) {
    if (bigEndian)
      tiff.insert(tiff.end(), {uint8_t(v >> 8), uint8_t(v)});
    else
      tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  // Both halves go through u16, which orders the bytes within each. 26 becomes 00 00 00 1A in
  // big-endian order and 1A 00 00 00 in little-endian.
  auto u32 = [&](uint32_t v) {
    if (bigEndian) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    } else {
      u16(v & 0xFFFF);
      u16(v >> 16);
    }
  };
  tiff.push_back(bigEndian ? 'M' : 'I');
  tiff.push_back(bigEndian ? 'M' : 'I');
  u16(42);
  u32(8);
  // The first directory: only the pointer to the EXIF directory at 26.
  u16(1);
  u16(0x8769), u16(4), u32(1), u32(26);
  // A next offset of zero ends the chain of directories.
  u32(0);
  // The EXIF directory: DateTimeOriginal, 20 characters at 44.
  u16(1);
  u16(0x9003), u16(2), u32(20), u32(44);
  u32(0);
  tiff.insert(tiff.end(), date.begin(), date.end());
  tiff.push_back(0);

  const Bytes plain = Jpeg(seed);
  // The EXIF segment goes right after the two-byte start marker, ahead of the rest of the picture.
  Bytes out(plain.begin(), plain.begin() + 2);
  // A segment's length counts its own two bytes but not the marker: 2 + 6 + 64 = 72, written as 00
  // 48. JPEG lengths are big-endian whatever order the block inside uses.
  const size_t length = 2 + 6 + tiff.size();
  out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
  out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), plain.begin() + 2, plain.end());
  return out;
}

TEST(ItemFiles, TheReasonThePlayerCannotShowAFile) {
  TempDir dir;
  const Bytes png = test::PngBytes(test::NoiseImage(16, 12, 3));
  Bytes damagedPng = png;
  // Changes the second half but spares the last 16 bytes, so the file still starts and ends as a
  // PNG and the damage shows up only in decoding.
  for (size_t i = damagedPng.size() / 2; i < damagedPng.size() - 16; ++i) damagedPng[i] ^= 0x5A;
  const Bytes jpeg = Jpeg(4);
  const QByteArray gif = test::MakeGif(2, 2, {0xFF0000, 0x00FF00}, {{{0, 1, 1, 0}}});
  // Takes the length explicitly because several contents hold zero bytes, where a plain C string
  // would end.
  auto bytes = [](const char* s, size_t n) { return Bytes(s, s + n); };
  const struct {
    const char* name;
    Bytes content;
    const char* reason;  // part of the reason; null: the player shows it
  } cases[] = {
      {"ok.png", png, nullptr},
      {"ok.jpg", jpeg, nullptr},
      {"taken.JPEG", JpegTakenAt("2020:01:02 03:04:05", true), nullptr},
      // Other pictures fall back on whichever reader fits their content.
      {"jpeg-inside.png", jpeg, nullptr},
      {"anim.gif", Bytes(gif.begin(), gif.end()), nullptr},
      {"movie.swf", bytes("CWS\x0A\x10\x00\x00\x00", 8), nullptr},
      {"clip.avi",
       bytes("RIFF\x10\x00\x00\x00"
             "AVI LIST",
             16),
       nullptr},
      {"clip.wmv", bytes("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9", 10), nullptr},
      {"clip.mpg", bytes("\x00\x00\x01\xBA\x44\x00", 6), nullptr},
      {"drawing.wmf", bytes("\xD7\xCD\xC6\x9A\x00\x00", 6), nullptr},
      {"empty.png", {}, "is empty"},
      // A JPEG name goes to the JPEG decoder alone.
      {"png-inside.jpg", png, "not a JPEG"},
      {"damaged.png", damagedPng, "damaged"},
      {"cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + 20), "damaged"},
      {"fake.gif", png, "not a GIF"},
      {"text.swf", bytes("hello", 5), "Flash"},
      {"noise.avi", test::RandomBytes(64, 5), "not a video"},
      {"noise.emf", test::RandomBytes(64, 6), "metafile"},
      {"notes.txt", bytes("just some words\n", 16), "no picture format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File(c.name), c.content);
    const std::optional<std::string> why = WhyPlayerCannotShow(dir.File(c.name));
    if (!c.reason) {
      // The message is evaluated only when the check fails, that is, when there is a reason to
      // print.
      EXPECT_FALSE(why) << *why;
    } else {
      // Must be an ASSERT: going on with an empty optional would dereference nothing in the next
      // check.
      ASSERT_TRUE(why);
      EXPECT_NE(why->find(c.reason), std::string::npos) << *why;
    }
  }
  EXPECT_EQ(WhyPlayerCannotShow(dir.File("missing.png")), "cannot be read");
  // A folder with a picture's name exists but has no bytes to read, so it gets the same answer as
  // a missing file.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("folder.png"))));
  EXPECT_EQ(WhyPlayerCannotShow(dir.File("folder.png")), "cannot be read");

  // Adding checks only what needs no decode, in one step: a damaged picture
  // goes in (its thumbnail's decode will find it), what is no picture not.
  WriteFileBytes(dir.File("ok.bmp"), test::ImageBytes(test::NoiseImage(4, 4, 5), "BMP"));
  ShowProject project;
  const auto refused = project.AddItemFiles(
      0, {dir.File("ok.png"), dir.File("notes.txt"), dir.File("taken.JPEG"),
          dir.File("damaged.png"), dir.File("ok.bmp")});
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].file, dir.File("notes.txt"));
  EXPECT_NE(refused[0].reason.find("no picture format"), std::string::npos);
  // Four of the five go in, in the order given and without a gap for the refused one: ok.png,
  // taken.JPEG, damaged.png, ok.bmp. That makes the bitmap index 3 below.
  ASSERT_EQ(project.show().items.size(), 4u);
  EXPECT_EQ(project.show().items[0].record.extension, ".PNG");
  EXPECT_EQ(project.show().items[1].record.extension, ".JPEG");
  EXPECT_EQ(project.show().items[1].record.sizeMode, -1) << "the record's defaults";
  // Compressed files are stored as they are; a bitmap is packed.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(project.show().items[i].packed, i == 3) << i;
  // The whole addition is one undo step, so a single Undo empties the list.
  project.Undo();
  EXPECT_TRUE(project.show().items.empty());
}

// The room cannot reach the slideshow's kinds; the two must not drift apart.
TEST(ItemFiles, KindsAgreeWithThePlayers) {
  // Upper and lower case are mixed on purpose, and the last three come close to a known extension
  // without being one. The checks compare the two classifications with each other, so a kind
  // changed the same way on both sides would still pass.
  for (const char* e : {".jpg", ".JPEG", ".jpe", ".JFIF", ".png", ".bmp",  ".gif", ".GIF",
                        ".swf", ".FLA",  ".asf", ".WMV",  ".avi", ".mpeg", ".MPG", ".mp4",
                        ".wmf", ".EMF",  ".tif", ".ico",  "",     ".jp",   ".jpgx"}) {
    SCOPED_TRACE(e);
    const ItemFileKind mine = KindOfItemFile(e);
    const ItemKind players = KindOfItem(e);
    // Three kinds on the project's side correspond to the single Picture kind of the player.
    const bool picture = mine == ItemFileKind::Jpeg || mine == ItemFileKind::Metafile ||
                         mine == ItemFileKind::Picture;
    EXPECT_EQ(picture, players == ItemKind::Picture);
    EXPECT_EQ(mine == ItemFileKind::AnimatedGif, players == ItemKind::AnimatedGif);
    EXPECT_EQ(mine == ItemFileKind::Flash, players == ItemKind::Flash);
    EXPECT_EQ(mine == ItemFileKind::Video, players == ItemKind::Video);
    EXPECT_EQ(mine == ItemFileKind::Jpeg, IsJpegExtension(e));
    EXPECT_EQ(mine == ItemFileKind::Metafile, IsMetafileExtension(e));
  }
}

TEST(ItemFiles, TheDateAPhotoWasTaken) {
  const QDateTime taken(QDate(2019, 7, 30), QTime(18, 5, 59));
  const Bytes little = JpegTakenAt("2019:07:30 18:05:59", false);
  const Bytes big = JpegTakenAt("2019:07:30 18:05:59", true);
  Bytes pointsOutside = little;
  // The date's offset (at the start of the TIFF block + 38) beyond the block.
  pointsOutside[2 + 4 + 6 + 38] = 0xF0;
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<QDateTime> date;
  } cases[] = {
      {"little-endian", little, taken},
      {"big-endian", big, taken},
      {"no EXIF block", Jpeg(2), std::nullopt},
      {"a date that is no date", JpegTakenAt("2019:13:45 99:00:00", false), std::nullopt},
      {"offset outside the block", pointsOutside, std::nullopt},
      {"cut inside the block", Bytes(little.begin(), little.begin() + 40), std::nullopt},
      {"no JPEG", test::PngBytes(test::NoiseImage(4, 4, 1)), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExifDateTaken(c.bytes.data(), c.bytes.size()), c.date);
  }
}

TEST(ItemFiles, SortingByNameAndByDateTaken) {
  TempDir dir;
  // Both photos are written now, so their file times are later than the years set below. If the
  // EXIF date were ignored, they would sort behind y.png.
  WriteFileBytes(dir.File("p1.jpg"), JpegTakenAt("2021:05:01 10:00:00", false));
  WriteFileBytes(dir.File("p2.jpg"), JpegTakenAt("2019:05:01 10:00:00", true));
  // Without EXIF dates the file's time counts.
  auto fileAt = [&](const char* name, int year) {
    WriteFileBytes(dir.File(name), test::PngBytes(test::NoiseImage(4, 4, 1)));
    QFile f(QString::fromStdString(dir.File(name)));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(year, 1, 1), QTime(12, 0)),
                              QFileDevice::FileModificationTime));
  };
  fileAt("x.png", 2020);
  fileAt("y.png", 2022);
  fileAt("img10.png", 2018);
  fileAt("IMG2.png", 2018);

  ShowProject project;
  std::vector<ShowItem> items;
  // "gone.png" is never written, so it has neither an EXIF date nor a file time.
  for (const char* name :
       {"y.png", "gone.png", "p1.jpg", "img10.png", "x.png", "IMG2.png", "p2.jpg"})
    items.push_back({dir.File(name), true, {}});
  project.Insert(&ShowContent::items, 0, items);
  auto names = [&] {
    std::vector<std::string> out;
    for (const ShowItem& i : project.show().items)
      out.push_back(i.file.substr(dir.path().size() + 1));
    return out;
  };
  project.SortItems(ItemSort::DateTaken);
  // Equal dates keep their order; a file without a date goes last.
  EXPECT_EQ(names(), (std::vector<std::string>{"img10.png", "IMG2.png", "p2.jpg", "x.png", "p1.jpg",
                                               "y.png", "gone.png"}));
  // Runs of digits compare as numbers and case does not separate names, so IMG2 comes before
  // img10.
  project.SortItems(ItemSort::Name);
  EXPECT_EQ(names(), (std::vector<std::string>{"gone.png", "IMG2.png", "img10.png", "p1.jpg",
                                               "p2.jpg", "x.png", "y.png"}));
  // Each sort is an undo step of its own; after two the items are back in the order they were
  // inserted, and the insertion itself stands.
  project.Undo();
  project.Undo();
  EXPECT_EQ(project.show().items, items);

  // Character by character "a10" would come first, since "1" is below "2".
  EXPECT_LT(CompareNames("a2", "a10"), 0);
  EXPECT_LT(CompareNames("a02", "a3"), 0);
  EXPECT_LT(CompareNames("A", "b"), 0);
  EXPECT_GT(CompareNames("b", "A"), 0);
  EXPECT_NE(CompareNames("a", "A"), 0) << "a total order";
}

}  // namespace
}  // namespace saver
