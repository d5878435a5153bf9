// The builder's thumbnails: decoded small, off the asking thread, kept in a
// cache that stays within its bound.
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>

#include <set>
#include <string>
#include <vector>

#include "slideshow/thumbnails.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace saver {
namespace {

using test::TempDir;

TEST(Thumbnails, FitTheSideKeepingTheShapeAndAreNullForWhatIsNoPicture) {
  TempDir dir;
  struct Case {
    const char* name;
    int width, height;
    const char* format;
    QSize expected;
  };
  for (const Case c : {Case{"wide.jpg", 400, 200, "JPEG", QSize(64, 32)},
                       Case{"tall.png", 100, 300, "PNG", QSize(21, 64)},
                       Case{"small.png", 20, 10, "PNG", QSize(20, 10)}}) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File(c.name),
                   test::ImageBytes(test::NoiseImage(c.width, c.height, 3), c.format));
    const QImage thumb = DecodeThumbnail(dir.File(c.name), 64);
    EXPECT_NEAR(thumb.width(), c.expected.width(), 1);
    EXPECT_NEAR(thumb.height(), c.expected.height(), 1);
  }
  WriteFileBytes(dir.File("clip.avi"), test::RandomBytes(500, 1));
  EXPECT_TRUE(DecodeThumbnail(dir.File("clip.avi"), 64).isNull());
  EXPECT_TRUE(DecodeThumbnail(dir.File("missing.jpg"), 64).isNull());
}

TEST(Thumbnails, AreDecodedOffTheThreadAndAnsweredOnItWithinTheBound) {
  test::GuiApp();
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(dir.File("p" + std::to_string(i) + ".jpg"));
    WriteFileBytes(files.back(), test::ImageBytes(test::NoiseImage(256, 256, uint32_t(i)), "JPEG"));
  }
  files.push_back(dir.File("clip.avi"));
  WriteFileBytes(files.back(), test::RandomBytes(500, 2));

  QObject context;
  std::set<std::string> ready;
  bool otherThread = false;
  // A 64x64 thumbnail takes 16 KiB: the bound holds four.
  const size_t bound = 4 * 64 * 64 * 4;
  ThumbnailCache cache(&context, 64, bound, [&](const std::string& f) {
    otherThread |= QThread::currentThread() != context.thread();
    ready.insert(f);
  });
  for (const std::string& f : files) EXPECT_FALSE(cache.Get(f).has_value());
  // Asked again while queued: decoded once all the same.
  EXPECT_FALSE(cache.Get(files[0]).has_value());
  ASSERT_TRUE(WaitFor([&] { return ready.size() == files.size(); }));
  EXPECT_FALSE(otherThread);
  EXPECT_LE(cache.Bytes(), bound);

  // Asked again, a thumbnail is there, or decoded once more when it was
  // evicted: the latest insert always stays.
  auto settled = [&](const std::string& f) {
    if (std::optional<QImage> kept = cache.Get(f)) return *kept;
    ready.erase(f);
    EXPECT_TRUE(WaitFor([&] { return ready.count(f) == 1; }));
    const std::optional<QImage> again = cache.Get(f);
    EXPECT_TRUE(again.has_value());
    return again.value_or(QImage(1, 1, QImage::Format_RGB32));
  };
  EXPECT_TRUE(settled(files.back()).isNull()) << "a video has no thumbnail";
  EXPECT_EQ(settled(files[0]).size(), QSize(64, 64));
  EXPECT_EQ(settled(files[5]).size(), QSize(64, 64));
  EXPECT_LE(cache.Bytes(), bound);
}

}  // namespace
}  // namespace saver
