#include "slideshow/compose.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace saver {
namespace {

QImage Pattern(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x + y) & 255));
  return img;
}

int MaxDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

// A frame that shares its pixels with another image (a background it was
// copied from) is detached once, before the bands start: every band then
// draws into the frame, and the other image keeps its pixels. With a mask
// too: there the bands write the frame row by row themselves.
TEST(DrawPictureInRect, ASharedFrameIsDrawnWholeAndLeavesTheOtherImage) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QImage white(8, 8, QImage::Format_RGB32);
  white.fill(Qt::white);
  QImage background(200, 400, QImage::Format_RGB32);
  background.fill(Qt::magenta);
  for (const QImage* mask :
       {static_cast<const QImage*>(nullptr), static_cast<const QImage*>(&white)}) {
    for (int round = 0; round < 50; ++round) {
      QImage frame = background;  // shares the pixels until written
      DrawPictureInRect(picture, frame, frame.rect(), true, mask);
      const char* masked = mask ? "masked" : "unmasked";
      for (const QPoint at : {QPoint(10, 10), QPoint(199, 201), QPoint(199, 399)}) {
        ASSERT_EQ(frame.pixel(at), qRgb(255, 0, 0)) << masked << " round " << round;
        ASSERT_EQ(background.pixel(at), qRgb(255, 0, 255)) << masked << " round " << round;
      }
    }
  }
}

// The picture is drawn in bands on several threads; the bands must join
// into exactly what one whole draw gives, whatever the rectangle.
TEST(DrawPictureInRect, BandsGiveTheSamePixelsAsOneDraw) {
  const QImage picture = Pattern(700, 500);
  for (const QRect rect :
       {QRect(13, 7, 300, 251), QRect(-40, -30, 500, 400), QRect(0, 0, 320, 240)}) {
    QImage frame(320, 240, QImage::Format_RGB32), expected(320, 240, QImage::Format_RGB32);
    frame.fill(Qt::darkGreen);
    expected.fill(Qt::darkGreen);
    {
      QPainter p(&expected);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(rect, picture);
    }
    DrawPictureInRect(picture, frame, rect, true, nullptr);
    EXPECT_EQ(frame, expected) << rect.x() << "," << rect.y();
  }
}

// Drawn while the picture's rows arrive, in batches of any size, the frame
// gets exactly the pixels of one DrawPictureInRect; no frame row is drawn
// before the rows it reads are there, and none reads a row after the draw
// said it could be given back (such rows are spoiled here at once).
TEST(RowwiseDraw, GivesTheWholeDrawsPixelsAndReadsOnlyRowsStillHeld) {
  const QRgb spoiled = qRgb(255, 0, 255);
  const struct {
    QSize picture;
    QRect rect;
  } cases[] = {
      {QSize(700, 500), QRect(13, 7, 300, 231)},      // smaller
      {QSize(2000, 1700), QRect(5, 5, 250, 211)},     // far smaller
      {QSize(90, 61), QRect(0, 0, 320, 240)},         // larger
      {QSize(640, 480), QRect(0, 0, 320, 240)},       // exactly half
      {QSize(333, 997), QRect(-40, -300, 500, 900)},  // cut by the frame on every side
      {QSize(500, 3), QRect(10, 100, 300, 40)},       // a few rows stretched
      {QSize(200, 150), QRect(400, 20, 50, 50)},      // off the frame: nothing drawn
  };
  for (const auto& k : cases) {
    const QImage picture = Pattern(k.picture.width(), k.picture.height());
    QImage expected(320, 240, QImage::Format_RGB32);
    expected.fill(Qt::darkGreen);
    DrawPictureInRect(picture, expected, k.rect, true, nullptr);
    for (int batch : {1, 7, 64, 100000}) {
      SCOPED_TRACE(testing::Message() << k.picture.width() << "x" << k.picture.height() << " at "
                                      << k.rect.x() << "," << k.rect.y() << " batch " << batch);
      QImage decoding(k.picture, QImage::Format_RGB32);
      decoding.fill(spoiled);
      QImage frame(320, 240, QImage::Format_RGB32);
      frame.fill(Qt::darkGreen);
      RowwiseDraw draw(frame, k.rect, k.picture.height());
      int givenBack = 0, spoiledTo = 0;
      for (int decoded = 0; decoded < k.picture.height();) {
        const int next = std::min(decoded + batch, k.picture.height());
        for (int y = decoded; y < next; ++y)
          std::memcpy(decoding.scanLine(y), picture.constScanLine(y),
                      size_t(picture.bytesPerLine()));
        decoded = next;
        const int keep = draw.RowsDecoded(decoding, decoded);
        ASSERT_GE(keep, givenBack) << "a row given back is asked for again";
        givenBack = keep;
        for (; spoiledTo < std::min(givenBack, decoded); ++spoiledTo)
          std::fill_n(reinterpret_cast<QRgb*>(decoding.scanLine(spoiledTo)), decoding.width(),
                      spoiled);
      }
      EXPECT_TRUE(draw.Done());
      EXPECT_EQ(frame, expected);
    }
  }
}

TEST(DrawPictureInRect, AMaskCutsThePictureByItsBlueChannel) {
  const QImage picture = Pattern(400, 300);
  QImage mask(40, 30, QImage::Format_RGB32);
  mask.fill(Qt::black);
  QPainter(&mask).fillRect(0, 0, 20, 30, Qt::white);  // left half shows
  const QRect rect(10, 20, 300, 200);
  QImage frame(320, 240, QImage::Format_RGB32);
  frame.fill(qRgb(0, 0, 200));
  DrawPictureInRect(picture, frame, rect, true, &mask);

  QImage whole(320, 240, QImage::Format_RGB32);
  {
    QPainter p(&whole);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect, picture);
  }
  for (int y : {25, 100, 215}) {
    EXPECT_LE(MaxDifference(frame.pixel(20, y), whole.pixel(20, y)), 1)
        << "left half shows the picture";
    EXPECT_LE(MaxDifference(frame.pixel(140, y), whole.pixel(140, y)), 1);
    EXPECT_EQ(frame.pixel(200, y), qRgb(0, 0, 200)) << "right half keeps the frame";
    EXPECT_EQ(frame.pixel(5, y), qRgb(0, 0, 200)) << "outside the rectangle";
  }
  // The linear scaling of the mask blends the two at the middle.
  const QRgb edge = frame.pixel(160, 100);
  EXPECT_GT(qBlue(edge), 0);
  EXPECT_NE(edge, qRgb(0, 0, 200));
}

TEST(DrawPictureInRect, SeeThroughPicturesKeepTheFrameBehindThem) {
  QImage gif(20, 20, QImage::Format_ARGB32_Premultiplied);
  gif.fill(Qt::transparent);
  QPainter(&gif).fillRect(0, 0, 10, 20, Qt::red);
  QImage frame(100, 100, QImage::Format_RGB32);
  frame.fill(Qt::green);
  DrawPictureInRect(gif, frame, QRect(0, 0, 100, 100), false, nullptr);
  EXPECT_EQ(frame.pixel(10, 50), qRgb(255, 0, 0));
  EXPECT_EQ(frame.pixel(90, 50), qRgb(0, 255, 0));
}

}  // namespace
}  // namespace saver
