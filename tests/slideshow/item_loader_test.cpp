#include "slideshow/item_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <QLoggingCategory>

#include "platform/scratch_folder.h"
#include "slideshow/metafile.h"
#include "slideshow/metafile_plugin.h"
#include "slideshow/picture_decode.h"

#include "support/metafile_writer.h"
#include "support/test_files.h"

namespace saver {
namespace {

// A JPEG whose left half is red and right half blue.
Bytes HalfAndHalfJpeg(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::blue);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
  return test::ImageBytes(img, "JPEG", 95);
}

// The same JPEG with an EXIF block that gives its orientation.
Bytes WithExifOrientation(Bytes jpeg, int orientation) {
  const unsigned char exif[] = {'E',  'x',
                                'i',  'f',
                                0,    0,
                                'M',  'M',
                                0,    42,
                                0,    0,
                                0,    8,  // big-endian TIFF, IFD at 8
                                0,    1,  // one entry
                                0x01, 0x12,
                                0,    3,
                                0,    0,
                                0,    1,  // orientation, SHORT, 1 value
                                0,    uint8_t(orientation),
                                0,    0,
                                0,    0,
                                0,    0};  // no next IFD
  const size_t length = sizeof exif + 2;
  Bytes app1 = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length & 0xFF)};
  app1.insert(app1.end(), std::begin(exif), std::end(exif));
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());  // right after the start marker
  return jpeg;
}

// Loads item 0 of a one-item package into a frame of the given size.
struct OneItem {
  OneItem(const std::string& extension, Bytes data, int32_t mode, QSize frame, bool packed = true) {
    PackageContent c;
    PackageContent::Item it;
    it.record.extension = extension;
    it.record.sizeMode = mode;
    it.data = {std::move(data), packed};
    c.items.push_back(it);
    file = dir.File("show.scr");
    test::WritePackagedFile(file, c);
    EXPECT_TRUE(ReadPackageFile(file, package, true));
    ctx.package = &package;
    ctx.programFile = file;
    ctx.frameSize = frame;
    ctx.random = [](int32_t) { return 0; };
  }
  LoadResult Load() { return loader.LoadImage(0, false, ctx); }
  test::TempDir dir;
  std::string file;
  Package package;
  LoadContext ctx;
  ItemLoader loader;
};

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
         std::abs(qBlue(a) - qBlue(b)) < 40;
}

// Pictures drawn smaller than they are decode smaller, but their place is
// always that of their full size.
TEST(ItemLoader, JpegsArePlacedByTheirFullSizeAndDecodedNoLargerThanNeeded) {
  const struct {
    int32_t mode;
    QSize frame;
    QRect expectedRect;
    QSize expectedBitmap;
  } cases[] = {
      {0, QSize(100, 75), QRect(0, 0, 100, 74),
       QSize(100, 75)},  // odd halves lose a row; 1/4 covers it
      {0, QSize(120, 75), QRect(10, 0, 100, 75), QSize(100, 75)},
      {1, QSize(200, 100), QRect(0, 0, 200, 100), QSize(200, 150)},  // 1/2: the height needs 100
      {2, QSize(100, 75), QRect(-150, -112, 400, 300), QSize(400, 300)},  // natural size
      {0, QSize(800, 600), QRect(0, 0, 800, 600), QSize(400, 300)},       // scaled up: full size
  };
  for (const auto& k : cases) {
    test::TempDir dir;
    PackageContent c;
    PackageContent::Item it;
    it.record.extension = ".JPG";
    it.record.sizeMode = k.mode;
    it.data = {HalfAndHalfJpeg(400, 300), true};
    c.items.push_back(it);
    const std::string file = dir.File("show.scr");
    test::WritePackagedFile(file, c);
    Package p;
    ASSERT_TRUE(ReadPackageFile(file, p, true));

    ItemLoader loader;
    LoadContext ctx;
    ctx.package = &p;
    ctx.programFile = file;
    ctx.frameSize = k.frame;
    ctx.random = [](int32_t) { return 0; };
    const LoadResult r = loader.LoadImage(0, false, ctx);
    ASSERT_TRUE(r.show) << "mode " << k.mode;
    EXPECT_EQ(loader.PictureRect, k.expectedRect)
        << "mode " << k.mode << " frame " << k.frame.width();
    EXPECT_EQ(loader.PictureBitmap.size(), k.expectedBitmap) << "mode " << k.mode;
    // The picture's halves land where its rectangle says.
    const QRect visible = k.expectedRect & QRect(QPoint(0, 0), k.frame);
    const int y = visible.center().y();
    EXPECT_TRUE(Near(r.frame.pixel(visible.left() + 2, y), qRgb(255, 0, 0))) << "mode " << k.mode;
    EXPECT_TRUE(Near(r.frame.pixel(visible.right() - 2, y), qRgb(0, 0, 255))) << "mode " << k.mode;
  }
}

// A JPEG of four solid quadrants: red, green on top, blue, yellow below.
Bytes QuadrantsJpeg(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y,
                   y < h / 2 ? (x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                             : (x < w / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
  return test::ImageBytes(img, "JPEG", 95);
}

TEST(ItemLoader, JpegsStandAsTheirExifOrientationSays) {
  // Four quadrants, 40 x 20, placed at their own size in the middle of the
  // frame. Which quadrant lands in each top corner tells the eight
  // orientations apart, mirrored or not; the rectangle tells the quarter turn.
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
             yellow = qRgb(255, 255, 0);
  const QRect wide(30, 40, 40, 20), tall(40, 30, 20, 40);
  const struct {
    int orientation;
    QRect rect;
    QRgb topLeft, topRight;
  } cases[] = {
      {1, wide, red, green},     // as stored
      {2, wide, green, red},     // mirrored left to right
      {3, wide, yellow, blue},   // half a turn
      {4, wide, blue, yellow},   // mirrored top to bottom
      {5, tall, red, blue},      // mirrored along the main diagonal
      {6, tall, blue, red},      // a quarter turn clockwise
      {7, tall, yellow, green},  // mirrored along the other diagonal
      {8, tall, green, yellow},  // a quarter turn back
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.orientation);
    OneItem item(".jpg", WithExifOrientation(QuadrantsJpeg(40, 20), k.orientation), 2,
                 QSize(100, 100));
    const LoadResult r = item.Load();
    ASSERT_TRUE(r.show);
    EXPECT_EQ(item.loader.PictureRect, k.rect);
    EXPECT_TRUE(Near(r.frame.pixel(k.rect.topLeft() + QPoint(2, 2)), k.topLeft));
    EXPECT_TRUE(Near(r.frame.pixel(k.rect.topRight() + QPoint(-2, 2)), k.topRight));
  }
}

// A red rectangle over the whole 200 x 100 frame and a blue triangle on it.
test::WmfWriter TestWmf() {
  test::WmfWriter w(QSize(200, 100));
  w.FillRect(QRect(0, 0, 200, 100), Qt::red).Polygon({{50, 10}, {150, 10}, {100, 90}}, Qt::blue);
  return w;
}
test::EmfWriter TestEmf() {
  test::EmfWriter e(QSize(200, 100));
  e.FillRect(QRect(0, 0, 200, 100), Qt::red).Polygon({{50, 10}, {150, 10}, {100, 90}}, Qt::blue);
  return e;
}

TEST(ItemLoader, MetafilesAreDrawnSharpAtTheirPlacedSize) {
  const struct {
    const char* name;
    const char* extension;
    test::MetafileBytes bytes;
  } files[] = {
      {"placeable WMF", ".wmf", TestWmf().Bytes(true)},
      {"plain WMF", ".WMF", TestWmf().Bytes(false)},
      {"EMF", ".emf", TestEmf().Bytes()},
  };
  const struct {
    int32_t mode;
    QRect rect;  // in a 400 x 400 frame
  } modes[] = {{0, QRect(0, 100, 400, 200)}, {1, QRect(0, 0, 400, 400)}};
  for (const auto& f : files) {
    for (const auto& m : modes) {
      SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(m.mode));
      OneItem item(f.extension, Bytes(f.bytes.begin(), f.bytes.end()), m.mode, QSize(400, 400));
      const LoadResult r = item.Load();
      ASSERT_TRUE(r.show);
      if (std::string(f.name) != "plain WMF") {
        // Its own size comes from its header; a plain one's from its drawing.
        EXPECT_EQ(item.loader.PictureRect, m.rect);
      }
      const QRect rect = item.loader.PictureRect;
      EXPECT_EQ(item.loader.PictureBitmap.size(), rect.size()) << "drawn at the placed size";
      // Metafile point (x, y) of the 200 x 100 drawing, in the frame.
      auto at = [&](double x, double y) {
        return r.frame.pixel(rect.left() + int(x * rect.width() / 200),
                             rect.top() + int(y * rect.height() / 100));
      };
      EXPECT_EQ(at(100, 40), qRgb(0, 0, 255)) << "inside the triangle";
      EXPECT_EQ(at(20, 50), qRgb(255, 0, 0)) << "the rectangle";
      EXPECT_EQ(at(190, 80), qRgb(255, 0, 0));
      EXPECT_EQ(at(60, 80), qRgb(255, 0, 0)) << "beside the triangle's slope";
    }
  }
}

TEST(ItemLoader, DamagedAndHugeMetafilesFailLikeADamagedPicture) {
  const test::MetafileBytes wmf = TestWmf().Bytes(true), emf = TestEmf().Bytes();
  test::EmfWriter hugeEmf(QSize(1000000000, 1000000000));
  hugeEmf.FillRect(QRect(0, 0, 1000, 1000), Qt::red);
  test::WmfWriter hugeWmf(QSize(32767, 32767));
  hugeWmf.FillRect(QRect(0, 0, 1000, 1000), Qt::red);
  const struct {
    const char* name;
    const char* extension;
    test::MetafileBytes bytes;
  } cases[] = {
      {"WMF cut short", ".wmf",
       test::MetafileBytes(wmf.begin(), wmf.begin() + long(wmf.size() / 2))},
      {"EMF cut short", ".emf",
       test::MetafileBytes(emf.begin(), emf.begin() + long(emf.size() / 2))},
      {"EMF header only", ".emf", test::MetafileBytes(emf.begin(), emf.begin() + 60)},
      {"garbage", ".wmf", test::MetafileBytes(300, 0xA5)},
      {"EMF with a frame of a billion pixels", ".emf", hugeEmf.Bytes()},
      {"WMF of 32767 inches", ".wmf", hugeWmf.Bytes(true, 1)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OneItem item(k.extension, Bytes(k.bytes.begin(), k.bytes.end()), 1, QSize(400, 300));
    item.loader.SkipTransitionOnce = true;
    const LoadResult r = item.Load();
    EXPECT_FALSE(r.show);
    EXPECT_FALSE(item.loader.PictureLoaded);
    EXPECT_TRUE(item.loader.PictureBitmap.isNull());
    EXPECT_TRUE(item.loader.SkipTransitionOnce) << "kept, as after any failed load";
  }
}

// Without the metafile plug-in a metafile item fails as a damaged one does
// and says why; a file of that name that is no plug-in is passed over, and
// the next place that holds it serves.
TEST(ItemLoader, AMetafileWithoutItsPlugInFailsLikeADamagedPicture) {
  const test::MetafileBytes wmf = TestWmf().Bytes(true);
  test::TempDir dir;
  std::ofstream(dir.File("saver-metafile.so")) << "not a library";
  std::vector<std::string> places = {dir.File("saver-metafile.so"),
                                     dir.File("missing/saver-metafile.so")};
  EXPECT_EQ(OpenMetafilePlugin(places), nullptr);
  UseMetafileCode(nullptr);
  {
    OneItem item(".wmf", Bytes(wmf.begin(), wmf.end()), 1, QSize(400, 300));
    item.loader.SkipTransitionOnce = true;
    testing::internal::CaptureStderr();
    const LoadResult r = item.Load();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.show);
    EXPECT_FALSE(item.loader.PictureLoaded);
    EXPECT_TRUE(item.loader.SkipTransitionOnce);
    EXPECT_NE(said.find("saver-metafile.so was not found"), std::string::npos) << said;
  }
  for (const std::string& place : MetafilePluginPlaces()) places.push_back(place);
  const MetafileCode* code = OpenMetafilePlugin(places);
  ASSERT_NE(code, nullptr);
  UseMetafileCode(code);
  OneItem item(".wmf", Bytes(wmf.begin(), wmf.end()), 1, QSize(400, 300));
  const LoadResult r = item.Load();
  ASSERT_TRUE(r.show);
  EXPECT_EQ(r.frame.pixel(200, 120), qRgb(0, 0, 255)) << "inside the triangle";
  EXPECT_EQ(r.frame.pixel(20, 150), qRgb(255, 0, 0)) << "the rectangle";
}

// A JPEG is decoded while its entry is unpacked, not through its file: the
// picture is the one the file gives, and a failed load leaves the file with
// the entry's bytes, as the load through the file does.
TEST(ItemLoader, JpegsDecodedWhileUnpackedEqualTheirFileAndFailuresLeaveIt) {
  const Bytes jpeg = HalfAndHalfJpeg(640, 480);
  const Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3));
  const Bytes garbage(5000, 0x5A);
  const struct {
    const char* name;
    const char* extension;
    Bytes bytes;
    bool packed, shown;
  } cases[] = {
      {"packed", ".jpg", jpeg, true, true},
      {"raw", ".JPEG", jpeg, false, true},
      {"turned by EXIF", ".jpg", WithExifOrientation(jpeg, 6), true, true},
      {"cut in its scan", ".jpg", cut, true, true},
      {"not a JPEG", ".jpg", garbage, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OneItem item(k.extension, k.bytes, 1, QSize(400, 300), k.packed);
    ASSERT_EQ(item.package.items[0].entry.packed(), k.packed);
    const std::string scratch = ScratchFile(kScratchItem, k.extension);
    std::remove(scratch.c_str());
    const LoadResult r = item.Load();
    EXPECT_EQ(r.show, k.shown);
    if (k.shown) {
      EXPECT_FALSE(std::filesystem::exists(scratch));
      const std::string own = item.dir.File(std::string("own") + k.extension);
      WriteFileBytes(own, k.bytes);
      const QImage& p = item.loader.PictureBitmap;
      EXPECT_EQ(p, DecodePicture(own, p.size()));
    } else {
      EXPECT_FALSE(item.loader.PictureLoaded);
      EXPECT_EQ(ReadFileBytes(scratch), k.bytes);
      std::remove(scratch.c_str());
    }
  }
}

// Captures what the saver.load category lets through while it lives.
class LoadLog {
 public:
  LoadLog() { previous_ = qInstallMessageHandler(&LoadLog::Take); }
  ~LoadLog() {
    qInstallMessageHandler(previous_);
    lines().clear();
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> taken;
    return taken;
  }

 private:
  static void Take(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && std::string_view(context.category) == "saver.load")
      lines().push_back(message.toStdString());
  }
  QtMessageHandler previous_ = nullptr;
};

// A load that shows nothing says why, naming the item and the failed step;
// the reason reaches the saver.load category only when it is turned on.
TEST(ItemLoader, ASkippedItemSaysWhy) {
  const Bytes jpeg = HalfAndHalfJpeg(64, 48), png = test::SolidPng(64, 48, Qt::red);
  const struct {
    const char* name;
    const char* extension;
    Bytes bytes;
    int index;
    int64_t packedSizeBeyond;  // added to the entry's packed size
    const char* reason;
  } cases[] = {
      {"not a PNG", ".PNG", Bytes(300, 0x5A), 0, 0, "item 0 (.PNG): picture cannot be decoded"},
      {"not a GIF", ".GIF", Bytes(300, 0x5A), 0, 0, "item 0 (.GIF): GIF cannot be decoded"},
      {"PNG entry past the file's end", ".PNG", png, 0, 1 << 20, "item 0 (.PNG): entry: "},
      {"JPEG entry past the file's end (decoded while unpacked)", ".JPG", jpeg, 0, 1 << 20,
       "item 0 (.JPG): entry: "},
      {"index past the records", ".PNG", png, 3, 0, "item 3: beyond the 1 item records"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OneItem item(k.extension, k.bytes, 1, QSize(400, 300));
    item.package.items[0].entry.packedSize += k.packedSizeBeyond;
    const LoadResult r = item.loader.LoadImage(k.index, false, item.ctx);
    EXPECT_FALSE(r.show);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->message.rfind(k.reason, 0), 0u) << r.failure->message;
    if (k.packedSizeBeyond) {
      EXPECT_NE(r.failure->message.find("beyond the source's"), std::string::npos)
          << r.failure->message;
    }
  }
  // A load that shows its picture has no reason to give.
  OneItem shown(".PNG", png, 1, QSize(400, 300));
  const LoadResult r = shown.Load();
  EXPECT_TRUE(r.show);
  EXPECT_FALSE(r.failure);

  // Logged only when the category is on.
  if (qEnvironmentVariableIsSet("QT_LOGGING_RULES")) GTEST_SKIP() << "the rules are the caller's";
  OneItem damaged(".PNG", Bytes(300, 0x5A), 1, QSize(400, 300));
  {
    LoadLog log;
    damaged.Load();
    EXPECT_TRUE(LoadLog::lines().empty()) << LoadLog::lines().front();
  }
  QLoggingCategory::setFilterRules("saver.*=true");
  {
    LoadLog log;
    damaged.Load();
    ASSERT_EQ(LoadLog::lines().size(), 1u);
    EXPECT_EQ(LoadLog::lines()[0], "item 0 (.PNG): picture cannot be decoded");
  }
  QLoggingCategory::setFilterRules("");
}

// A picture kept for no other display is drawn while it is decoded, its
// rows given back as the frame is done with them: the frame is exactly the
// one drawn from the whole picture, through the file or while unpacked,
// scaled up or down, cut by the frame, cut short, or turned (which draws
// from the whole picture after all).
TEST(ItemLoader, PhotosDrawnWhileDecodedGiveTheFrameOfTheWholePicture) {
  QImage photo(1200, 900, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x)
      photo.setPixel(x, y, qRgb((x / 3 + (x * y) % 7) & 255, (y / 2) & 255, ((x ^ y) * 3) & 255));
  const Bytes jpeg = test::ImageBytes(photo, "JPEG", 90);
  const Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
  const struct {
    const char* name;
    Bytes bytes;
    bool packed;
    int32_t mode;
    QSize frame;
  } cases[] = {
      {"stretched, full size", jpeg, true, 1, QSize(1000, 700)},
      {"fitted, decoded at a half", jpeg, false, 0, QSize(500, 420)},
      {"natural size, cut by the frame", jpeg, true, 2, QSize(700, 500)},
      {"scaled up", jpeg, true, 1, QSize(1500, 1000)},
      {"cut short", cut, true, 1, QSize(1000, 700)},
      {"turned by EXIF", WithExifOrientation(jpeg, 6), true, 0, QSize(600, 500)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OneItem item(".jpg", k.bytes, k.mode, k.frame, k.packed);
    item.ctx.keepPicture = true;
    const LoadResult whole = item.Load();
    ASSERT_TRUE(whole.show);
    const QImage expected = whole.frame.copy();
    item.ctx.keepPicture = false;
    const LoadResult drawn = item.Load();
    ASSERT_TRUE(drawn.show);
    EXPECT_FALSE(item.loader.PictureLoaded);
    EXPECT_EQ(drawn.frame, expected);
  }
}

}  // namespace
}  // namespace saver
