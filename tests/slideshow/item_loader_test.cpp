#include "slideshow/item_loader.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "support/test_files.h"

namespace saver {
namespace {

// A JPEG whose left half is red and right half blue.
Bytes HalfAndHalfJpeg(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::blue);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG", 95);
  return Bytes(b.begin(), b.end());
}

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
      {0, QSize(100, 75), QRect(0, 0, 100, 74), QSize(100, 75)},  // odd halves lose a row; 1/4 covers it
      {0, QSize(120, 75), QRect(10, 0, 100, 75), QSize(100, 75)},
      {1, QSize(200, 100), QRect(0, 0, 200, 100), QSize(200, 150)},    // 1/2: the height needs 100
      {2, QSize(100, 75), QRect(-150, -112, 400, 300), QSize(400, 300)},  // natural size
      {0, QSize(800, 600), QRect(0, 0, 800, 600), QSize(400, 300)},    // scaled up: full size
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
    ASSERT_EQ(ReadPackageFile(file, p, true), ReadStatus::Ok);

    ItemLoader loader;
    LoadContext ctx;
    ctx.package = &p;
    ctx.programFile = file;
    ctx.frameSize = k.frame;
    ctx.random = [](int32_t) { return 0; };
    const LoadResult r = loader.LoadImage(0, false, ctx);
    ASSERT_TRUE(r.show) << "mode " << k.mode;
    EXPECT_EQ(loader.PictureRect, k.expectedRect) << "mode " << k.mode << " frame " << k.frame.width();
    EXPECT_EQ(loader.PictureBitmap.size(), k.expectedBitmap) << "mode " << k.mode;
    // The picture's halves land where its rectangle says.
    const QRect visible = k.expectedRect & QRect(QPoint(0, 0), k.frame);
    const int y = visible.center().y();
    EXPECT_TRUE(Near(r.frame.pixel(visible.left() + 2, y), qRgb(255, 0, 0))) << "mode " << k.mode;
    EXPECT_TRUE(Near(r.frame.pixel(visible.right() - 2, y), qRgb(0, 0, 255))) << "mode " << k.mode;
  }
}

}  // namespace
}  // namespace saver
