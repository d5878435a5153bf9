#include "slideshow/compose.h"

#include <QPainter>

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
  // The layer keeps the picture's colour and takes its alpha from the mask.
  QImage layer(frame.size(), QImage::Format_ARGB32);
  layer.fill(Qt::transparent);
  QImage maskLayer(frame.size(), QImage::Format_RGB32);
  maskLayer.fill(Qt::black);
  {
    QPainter p(&maskLayer);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect, *mask);
  }
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect, source);
  }
  for (int y = 0; y < layer.height(); ++y) {
    auto* l = reinterpret_cast<QRgb*>(layer.scanLine(y));
    const auto* m = reinterpret_cast<const QRgb*>(maskLayer.constScanLine(y));
    for (int x = 0; x < layer.width(); ++x) l[x] = (l[x] & 0x00FFFFFF) | ((m[x] & 0xFF) << 24);
  }
  QPainter p(&frame);
  p.drawImage(0, 0, layer);
}

}  // namespace saver
