/*
 * Paints the program's icon, the button glyphs and two sample pictures in code, so no image files
 * are needed. Each function draws into a fresh QImage through a QPainter with antialiasing. The
 * icon functions wrap such images in a QIcon, while PreviewSample returns its picture directly
 * after choosing one of two scene painters. Nothing is cached: every call paints again.
 */
#include "ui/program_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace saver {

QImage ProgramIconImage(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before painting.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // All coordinates below are on a 32 by 32 grid; at size 64 each unit covers two pixels.
  p.scale(size / 32.0, size / 32.0);
  // The slide behind, tilted.
  p.save();
  // Moving the origin first makes the slide turn about its own centre at (18, 14). The restore
  // below undoes both steps, or the front slide would be tilted as well.
  p.translate(18, 14);
  p.rotate(-12);
  p.setPen(QPen(QColor(70, 70, 90), 0.8));
  p.setBrush(QColor(235, 235, 240));
  p.drawRoundedRect(QRectF(-13, -10, 26, 20), 1.5, 1.5);
  p.setBrush(QColor(120, 90, 170));
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(-11, -8, 22, 16));
  p.restore();
  // The slide in front: frame, sky, sun and hills.
  const QRectF frame(2, 9, 26, 21);
  p.setPen(QPen(QColor(40, 40, 60), 0.8));
  p.setBrush(Qt::white);
  p.drawRoundedRect(frame, 1.5, 1.5);
  // The frame less a border of 2 on each side: 22 by 17 units starting at (4, 11).
  const QRectF view = frame.adjusted(2, 2, -2, -2);
  QLinearGradient sky(view.topLeft(), view.bottomLeft());
  sky.setColorAt(0, QColor(40, 110, 220));
  sky.setColorAt(1, QColor(170, 215, 255));
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRect(view);
  // Keeps the sun and hills from painting over the white border.
  p.setClipRect(view);
  p.setBrush(QColor(255, 200, 40));
  p.drawEllipse(QPointF(view.right() - 6, view.top() + 5), 3, 3);
  QPainterPath hills;
  hills.moveTo(view.left(), view.bottom());
  hills.cubicTo(view.left() + 6, view.top() + 6, view.left() + 10, view.top() + 8,
                view.center().x() + 2, view.bottom() - 5);
  hills.cubicTo(view.right() - 6, view.top() + 7, view.right() - 2, view.top() + 10, view.right(),
                view.bottom() - 4);
  hills.lineTo(view.bottomRight());
  hills.closeSubpath();
  p.setBrush(QColor(40, 150, 70));
  p.drawPath(hills);
  return img;
}

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is painted anew rather than scaled from another, which keeps the edges sharp.
  for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
  return icon;
}

QIcon GlyphIcon(Glyph glyph) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  switch (glyph) {
    case Glyph::Up:
      p.setBrush(QColor(30, 60, 140));
      p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(14, 9), QPointF(2, 9)}));
      p.drawRect(QRectF(6, 9, 4, 5));
      break;
    case Glyph::Down:
      // The Up arrow mirrored about y = 8: the tip goes from 2 to 14, the base from 9 to 7.
      p.setBrush(QColor(30, 60, 140));
      p.drawPolygon(QPolygonF({QPointF(8, 14), QPointF(14, 7), QPointF(2, 7)}));
      p.drawRect(QRectF(6, 2, 4, 5));
      break;
    case Glyph::Play:
      p.setBrush(QColor(20, 140, 50));
      p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
      break;
    case Glyph::Stop:
      p.setBrush(QColor(170, 30, 30));
      p.drawRect(QRectF(3.5, 3.5, 9, 9));
      break;
  }
  // Painting must be finished before the image is read for the icon and its grey copy.
  p.end();
  QIcon icon(QPixmap::fromImage(img));
  // Disabled buttons show a grey glyph.
  QImage grey = img.convertToFormat(QImage::Format_ARGB32);
  // Only the colour is replaced; keeping each pixel's alpha preserves the shape and its smooth
  // edges. The copy has straight alpha, so the same grey suits every opacity.
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      const QRgb c = grey.pixel(x, y);
      grey.setPixel(x, y, qRgba(160, 160, 160, qAlpha(c)));
    }
  icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
  return icon;
}

namespace {

// Expects a rectangle starting at (0, 0), since fractions of its width and height are used
// directly as positions. The horizon lies at 0.62 of the height, where sky and sea meet.
void DrawSunset(QPainter& p, const QRectF r) {
  QLinearGradient sky(r.topLeft(), QPointF(r.left(), r.height() * 0.62));
  sky.setColorAt(0, QColor(60, 30, 110));
  sky.setColorAt(0.55, QColor(230, 90, 80));
  sky.setColorAt(1, QColor(255, 190, 90));
  p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.62), sky);
  const QPointF sun(r.width() * 0.5, r.height() * 0.6);
  QRadialGradient glow(sun, 24);
  glow.setColorAt(0, QColor(255, 250, 200));
  glow.setColorAt(0.45, QColor(255, 220, 120));
  // Alpha 0 at the rim lets the glow fade into the sky without a visible edge.
  glow.setColorAt(1, QColor(255, 200, 100, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(sun, 24, 24);
  // Painted after the sun, whose centre is just above the horizon, so the water hides its lower
  // part.
  QLinearGradient sea(QPointF(0, r.height() * 0.62), r.bottomLeft());
  sea.setColorAt(0, QColor(200, 110, 90));
  sea.setColorAt(1, QColor(30, 30, 80));
  p.fillRect(QRectF(r.left(), r.height() * 0.62, r.width(), r.height() * 0.38), sea);
  // The sun's reflection: short bright strokes on the water.
  p.setPen(QPen(QColor(255, 230, 160, 200), 1.2));
  // The strokes narrow downwards, with half widths 14, 12 and so on to 4, five pixels apart.
  for (int i = 0; i < 6; ++i) {
    const double y = r.height() * 0.66 + i * 5;
    const double half = 14 - i * 2;
    p.drawLine(QPointF(sun.x() - half, y), QPointF(sun.x() + half, y));
  }
  // Two gulls.
  p.setPen(QPen(QColor(40, 20, 50), 1.2));
  p.setBrush(Qt::NoBrush);
  for (QPointF g : {QPointF(28, 22), QPointF(40, 30)}) {
    QPainterPath w;
    w.moveTo(g + QPointF(-5, 0));
    w.quadTo(g + QPointF(-2.5, -3), g);
    w.quadTo(g + QPointF(2.5, -3), g + QPointF(5, 0));
    p.drawPath(w);
  }
}

// Also expects a rectangle starting at (0, 0). The layers go from back to front, so the near hill
// covers the foot of the far one.
void DrawMeadow(QPainter& p, const QRectF r) {
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(30, 110, 220));
  sky.setColorAt(0.7, QColor(170, 215, 255));
  p.fillRect(r, sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 225, 60));
  p.drawEllipse(QPointF(r.width() - 22, 18), 9, 9);
  p.setBrush(QColor(255, 255, 255, 235));
  // The ellipses overlap into two clouds, the first three forming one and the last two the other.
  for (QPointF c :
       {QPointF(24, 20), QPointF(33, 16), QPointF(42, 21), QPointF(70, 32), QPointF(78, 28)})
    p.drawEllipse(c, 9, 6);
  QPainterPath far;
  far.moveTo(0, r.height() * 0.62);
  far.cubicTo(30, r.height() * 0.42, 60, r.height() * 0.5, r.width(), r.height() * 0.55);
  far.lineTo(r.bottomRight());
  far.lineTo(r.bottomLeft());
  far.closeSubpath();
  p.setBrush(QColor(90, 160, 70));
  p.drawPath(far);
  QPainterPath near;
  near.moveTo(0, r.height() * 0.8);
  near.cubicTo(40, r.height() * 0.64, 80, r.height() * 0.72, r.width(), r.height() * 0.68);
  near.lineTo(r.bottomRight());
  near.lineTo(r.bottomLeft());
  near.closeSubpath();
  p.setBrush(QColor(50, 130, 45));
  p.drawPath(near);
  // Flowers in the grass.
  const QColor colours[] = {QColor(230, 50, 60), QColor(250, 250, 250), QColor(250, 200, 40)};
  // The remainder scatters the heights without random numbers, so the picture is the same each
  // time: flowers 0, 1 and 2 sit 6, 13 and 9 pixels above the bottom edge.
  for (int i = 0; i < 14; ++i) {
    p.setBrush(colours[i % 3]);
    p.drawEllipse(QPointF(6 + i * 8.1, r.height() - 6 - (i * 7 % 11)), 1.6, 1.6);
  }
}

}  // namespace

QImage PreviewSample(int which) {
  QImage img(kSampleWidth, kSampleHeight, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(0, 0, kSampleWidth, kSampleHeight);
  // Any value other than 1 gives the meadow.
  if (which == 1)
    DrawSunset(p, r);
  else
    DrawMeadow(p, r);
  return img;
}

}  // namespace saver
