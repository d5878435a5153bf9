#include "slideshow/compose.h"

#include <QPainter>

#include "platform/image_memory.h"

namespace saver {

QColor ColorFromRef(uint32_t ref) {
  if ((ref >> 24) == 0x80) return Qt::black;
  return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

void DrawPictureInRect(const QImage& picture, QImage& frame, const QRect& rect, bool makeOpaque,
                       const QImage* mask) {
  const QImage source = makeOpaque && picture.hasAlphaChannel()
                            ? picture.convertToFormat(QImage::Format_RGB32)
                            : picture;
  if (!mask || mask->isNull()) {
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect, source);
    return;
  }
  // Only the visible part of the rectangle is worked on: outside it the
  // mask layer would be black and the layer fully transparent.
  const QRect visible = rect & frame.rect();
  if (visible.isEmpty()) return;
  const QRect target = rect.translated(-visible.topLeft());
  QImage layer = NewImage(visible.size(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  QImage maskLayer = NewImage(visible.size(), QImage::Format_RGB32);
  maskLayer.fill(Qt::black);
  {
    QPainter p(&maskLayer);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, *mask);
  }
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, source);
  }
  // The layer keeps its colour and takes its alpha from the mask's blue.
  for (int y = 0; y < layer.height(); ++y) {
    auto* l = reinterpret_cast<QRgb*>(layer.scanLine(y));
    const auto* m = reinterpret_cast<const QRgb*>(maskLayer.constScanLine(y));
    for (int x = 0; x < layer.width(); ++x) {
      const int alpha = int(m[x] & 0xFF);
      const QRgb colour = qAlpha(l[x]) == 255 ? l[x] : qUnpremultiply(l[x]);
      l[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
    }
  }
  QPainter p(&frame);
  p.drawImage(visible.topLeft(), layer);
}

}  // namespace saver
