#include "app/image32.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "support/gui_app.h"

namespace saver {
namespace {

QImage Filled(QSize size, QRgb colour) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

// The surface shares the bitmap's pixels while it shows exactly them. Every
// way of painting one of the two apart must leave the other, and whatever
// else holds those pixels (the frame handed in, the old picture a
// transition starts from), as it was.
TEST(TImage32, TheSurfaceSharesTheBitmapOnlyUntilEitherIsPaintedApart) {
  test::GuiApp();
  const QSize size(64, 48);
  const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0),
             blue = qRgb(0, 0, 255);
  const QRect part(8, 8, 16, 16);
  TImage32 image;
  image.SetBitmapSize(size, Qt::black);
  EXPECT_EQ(image.surface(), Filled(size, black));
  EXPECT_EQ(image.bitmap(), Filled(size, black));

  // A picture shown at once, then the next one coming in by a transition.
  const QImage first = Filled(size, red);
  image.SwapBitmap(first);
  image.PaintSurface(QRect(QPoint(0, 0), size), image.bitmap(), QRect(QPoint(0, 0), size));
  EXPECT_EQ(image.surface(), first);
  const QImage second = Filled(size, green);
  const QImage old = image.SwapBitmap(second);
  ASSERT_EQ(old, first) << "the screen showed exactly the old bitmap";
  image.OwnSurface();
  image.PaintSurface(part, second, part);
  image.ComposeSurface(QRegion(QRect(40, 8, 8, 8)),
                       [&](QImage& surface) { QPainter(&surface).fillRect(40, 8, 8, 8, blue); });
  EXPECT_EQ(old, Filled(size, red)) << "the transition's old picture";
  EXPECT_EQ(first, Filled(size, red));
  EXPECT_EQ(second, Filled(size, green)) << "the frame handed in";
  EXPECT_EQ(image.bitmap(), second);
  EXPECT_EQ(image.surface().pixel(10, 10), green);
  EXPECT_EQ(image.surface().pixel(42, 10), blue);
  EXPECT_EQ(image.surface().pixel(60, 40), red);

  // The last frame shows the whole bitmap: shared again, and an animation
  // frame painted into both shows in both, the frame handed in untouched.
  image.PaintSurface(QRect(QPoint(0, 0), size), image.bitmap(), QRect(QPoint(0, 0), size));
  EXPECT_EQ(image.surface(), second);
  image.PaintRect(part, Filled(size, blue));
  EXPECT_EQ(image.bitmap().pixel(10, 10), blue);
  EXPECT_EQ(image.surface(), image.bitmap());
  EXPECT_EQ(second, Filled(size, green));

  // A frame drawn onto the bitmap waits for the repaint.
  image.DrawToBitmap(Filled(size, red));
  EXPECT_EQ(image.surface().pixel(10, 10), blue);
  EXPECT_EQ(image.surface().pixel(60, 40), green);
  image.Repaint();
  EXPECT_EQ(image.surface(), Filled(size, red));
}

}  // namespace
}  // namespace saver
