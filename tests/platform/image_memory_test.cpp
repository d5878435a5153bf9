#include "platform/image_memory.h"

#include <gtest/gtest.h>

namespace saver {
namespace {

TEST(NewImage, GivesWritableImagesThatOutliveTheirCopies) {
  const struct {
    QSize size;
    QImage::Format format;
  } cases[] = {
      {QSize(1920, 1080), QImage::Format_RGB32},  // big: huge-page memory
      {QSize(3000, 2000), QImage::Format_ARGB32_Premultiplied},
      {QSize(64, 48), QImage::Format_RGB32},           // small: plain
      {QSize(1920, 1080), QImage::Format_Grayscale8},  // other formats: plain
  };
  for (const auto& k : cases) {
    QImage shared;
    {
      QImage img = NewImage(k.size, k.format);
      ASSERT_FALSE(img.isNull());
      EXPECT_EQ(img.size(), k.size);
      EXPECT_EQ(img.format(), k.format);
      img.fill(Qt::white);
      img.setPixel(k.size.width() - 1, k.size.height() - 1, qRgb(0, 0, 0));
      shared = img;  // shares the pixels; they must live on after `img`
    }
    EXPECT_EQ(shared.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(shared.pixel(k.size.width() - 1, k.size.height() - 1), qRgb(0, 0, 0));
  }
}

}  // namespace
}  // namespace saver
