/*
 * Checks how the picture on screen becomes the desktop wallpaper. The first test packs a JPEG and
 * a BMP item, sets each as wallpaper through a fake desktop that records the calls, and inspects
 * both the recorded mode and the file written. The second checks the list of desktop settings
 * derived from a mode and an origin.
 */
#include "slideshow/wallpaper.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/fake_platform.h"
#include "support/test_files.h"

namespace saver {
namespace {

Bytes Encoded(const QImage& img, const char* format) { return test::ImageBytes(img, format); }

TEST(Wallpaper, ThePictureOnScreenBecomesABmpOfItsOwnSize) {
  QImage photo(90, 60, QImage::Format_RGB32);
  photo.fill(qRgb(0, 128, 255));
  QImage bitmap(30, 20, QImage::Format_RGB32);
  bitmap.fill(qRgb(200, 10, 10));
  const Bytes bmpBytes = Encoded(bitmap, "BMP");

  test::TempDir dir;
  PackageContent c;
  PackageContent::Item jpeg, bmp;
  jpeg.record.extension = ".JPG";
  jpeg.record.sizeMode = 1;  // the item's own mode does not count
  jpeg.data = {Encoded(photo, "JPEG"), true};
  bmp.record.extension = ".BMP";
  bmp.data = {bmpBytes, false};
  c.items = {jpeg, bmp};
  const std::string file = dir.File("show.scr");
  test::WritePackagedFile(file, c);
  Package p;
  ASSERT_TRUE(ReadPackageFile(file, p, true));
  const QString wallpaper = QString::fromStdString(dir.File("data/Screen Saver Wallpaper.bmp"));

  const struct {
    int shown;
    int32_t stretch;
    int expectedMode;
  } cases[] = {{0, 0, 1}, {0, 1, 2}, {1, 4, 1}};
  // The mode follows from the stretch argument: 0 and 4 give mode 1, and 1 gives mode 2.
  for (const auto& k : cases) {
    // A fresh desktop per case keeps the count of recorded wallpapers at one, while the file path
    // is shared, so later cases must replace the earlier file.
    FakeDesktop desktop;
    ASSERT_TRUE(SetCurrentImageAsWallpaper(p, file, k.shown, k.stretch, wallpaper, desktop).done);
    ASSERT_EQ(desktop.wallpapers.size(), 1u);
    EXPECT_EQ(desktop.wallpapers[0].path, wallpaper);
    EXPECT_EQ(desktop.wallpapers[0].mode, k.expectedMode) << "stretch " << k.stretch;
    QFile f(wallpaper);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (k.shown == 1) {
      EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), bmpBytes) << "a BMP item is copied unchanged";
    } else {
      const QImage written = QImage::fromData(bytes, "BMP");
      EXPECT_EQ(written.size(), QSize(90, 60));
      // JPEG is lossy, so the blue of the centre pixel may be off by up to 8.
      EXPECT_NEAR(qBlue(written.pixel(45, 30)), 255, 8);
    }
  }
  FakeDesktop desktop;
  EXPECT_FALSE(SetCurrentImageAsWallpaper(p, file, -1, 0, wallpaper, desktop).done);
  EXPECT_TRUE(desktop.wallpapers.empty()) << "no picture item on screen";
}

TEST(Wallpaper, DesktopValuesInTheirOrder) {
  using V = std::vector<std::pair<QString, QString>>;
  // The result is a vector of pairs, so comparing it checks the order of the settings too.
  auto values = [](const QString& style, const QString& tile, const QString& x, const QString& y) {
    return V{{"Wallpaper", "/w.bmp"},
             {"TileWallpaper", tile},
             {"WallpaperStyle", style},
             {"WallpaperOriginX", x},
             {"WallpaperOriginY", y}};
  };
  EXPECT_EQ(WallpaperValues("/w.bmp", 0, 5, 6), values("0", "1", "0", "0"));  // tiled
  EXPECT_EQ(WallpaperValues("/w.bmp", 1, 5, 6), values("0", "0", "0", "0"));  // centred
  EXPECT_EQ(WallpaperValues("/w.bmp", 2, 5, 6), values("2", "0", "0", "0"));  // stretched
  // The origin 5, 6 is passed in all five calls but shows up just for mode 3.
  EXPECT_EQ(WallpaperValues("/w.bmp", 3, 5, 6), values("0", "0", "5", "6"));  // positioned
  // A mode outside 0 to 3 is passed through as the style, without tiling.
  EXPECT_EQ(WallpaperValues("/w.bmp", 7, 5, 6), values("7", "0", "0", "0"));
}

}  // namespace
}  // namespace saver
