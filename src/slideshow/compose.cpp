#include "slideshow/compose.h"

#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "base/pixel_math.h"
#include "base/row_split.h"
#include "platform/image_memory.h"

namespace saver {

namespace {

// Runs work on horizontal bands of the rows [top, bottom) in parallel. Each
// band is an image sharing the target's rows, so drawing into it with the
// same (translated) target rectangle gives the pixels a whole draw would.
void ForEachBand(QImage& target, int top, int bottom,
                 const std::function<void(QImage& band, int y0)>& work) {
  if (bottom <= top) return;
  // Detached here, once: scanLine() on a shared image detaches, and several
  // threads doing that at once would each write into a different copy.
  uchar* const bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  SplitRows(top, bottom, target.width(), 0, [&](int32_t y0, int32_t y1) {
    QImage band(bits + y0 * stride, target.width(), y1 - y0, stride, target.format());
    work(band, y0);
  });
}

// Work layers kept from one picture to the next: fresh full-screen memory
// costs more than the drawing itself. Each thread has its own: the next
// picture is composed ahead in a worker while the window composes too.
thread_local QImage workLayers[2];

QImage& WorkLayer(int slot, QSize size, QImage::Format format) {
  QImage& layer = workLayers[slot];
  if (layer.size() != size || layer.format() != format) layer = NewImage(size, format);
  return layer;
}

void DrawScaled(QImage& band, int y0, const QRect& rect, const QImage& source,
                QPainter::CompositionMode mode) {
  QPainter p(&band);
  p.setCompositionMode(mode);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect.translated(0, -y0), source);
}

}  // namespace

RowwiseDraw::RowwiseDraw(QImage& frame, const QRect& rect, int pictureHeight)
    : frame_(frame), rect_(rect), pictureHeight_(pictureHeight) {
  const QRect visible = rect & frame.rect();
  next_ = visible.isEmpty() ? 0 : visible.top();
  end_ = visible.isEmpty() ? 0 : visible.bottom() + 1;
}

int RowwiseDraw::FirstRowRead(int y) const {
  // A smooth draw samples around ((y - top) + 0.5) * H / h - 0.5: that row
  // and the one below; two rows more on each side absorb any rounding.
  const double at = (y - rect_.top() + 0.5) * pictureHeight_ / rect_.height() - 0.5;
  return std::clamp(int(std::floor(at)) - 2, 0, pictureHeight_);
}

int RowwiseDraw::LastRowRead(int y) const {
  const double at = (y - rect_.top() + 0.5) * pictureHeight_ / rect_.height() - 0.5;
  return std::clamp(int(std::floor(at)) + 3, 0, pictureHeight_ - 1);
}

int RowwiseDraw::RowsDecoded(const QImage& picture, int decoded) {
  if (pictureHeight_ <= 0 || rect_.height() <= 0) {
    next_ = end_;
    return decoded;
  }
  int until = next_;
  if (decoded >= pictureHeight_)
    until = end_;
  else
    while (until < end_ && LastRowRead(until) < decoded) ++until;
  if (until > next_) {
    ForEachBand(frame_, next_, until, [&](QImage& band, int y0) {
      DrawScaled(band, y0, rect_, picture, QPainter::CompositionMode_SourceOver);
    });
    next_ = until;
  }
  return next_ < end_ ? FirstRowRead(next_) : decoded;
}

void ReleaseWorkLayers() {
  for (QImage& layer : workLayers) layer = QImage();
}

void DrawPictureInRect(const QImage& picture, QImage& frame, const QRect& rect, bool makeOpaque,
                       const QImage* mask) {
  const QImage source = makeOpaque && picture.hasAlphaChannel()
                            ? picture.convertToFormat(QImage::Format_RGB32)
                            : picture;
  const QRect visible = rect & frame.rect();
  if (visible.isEmpty()) return;
  if (!mask || mask->isNull()) {
    ForEachBand(frame, visible.top(), visible.bottom() + 1, [&](QImage& band, int y0) {
      DrawScaled(band, y0, rect, source, QPainter::CompositionMode_SourceOver);
    });
    return;
  }
  // Only the visible part of the rectangle is worked on: outside it the
  // mask layer would be black and the layer fully transparent.
  const QRect target = rect.translated(-visible.topLeft());
  QImage& maskLayer = WorkLayer(0, visible.size(), QImage::Format_RGB32);
  if (source.format() == QImage::Format_RGB32) {
    // An opaque picture: blending it by the mask's blue channel is the same
    // as making the mask its alpha and drawing it over the frame.
    QImage& layer = WorkLayer(1, visible.size(), QImage::Format_RGB32);
    // Detached here, before the bands: a frame shared with its background
    // would otherwise be copied by each band that writes it.
    uchar* const frameBits = frame.bits();
    const qsizetype frameStride = frame.bytesPerLine();
    uchar* const maskBits = maskLayer.bits();
    ForEachBand(layer, 0, layer.height(), [&](QImage& band, int y0) {
      DrawScaled(band, y0, target, source, QPainter::CompositionMode_Source);
      QImage maskBand(maskBits + y0 * maskLayer.bytesPerLine(), maskLayer.width(), band.height(),
                      maskLayer.bytesPerLine(), maskLayer.format());
      maskBand.fill(Qt::black);
      DrawScaled(maskBand, 0, target.translated(0, -y0), *mask,
                 QPainter::CompositionMode_SourceOver);
      for (int y = 0; y < band.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(maskBand.constScanLine(y));
        auto* f = reinterpret_cast<QRgb*>(frameBits + (visible.top() + y0 + y) * frameStride) +
                  visible.left();
        for (int x = 0; x < band.width(); ++x) {
          const uint a = m[x] & 0xFF;
          if (a == 255) {
            f[x] = l[x];
          } else if (a != 0) {
            f[x] = BlendOpaque(l[x], f[x], a);
          }
        }
      }
    });
    return;
  }
  QImage& layer = WorkLayer(1, visible.size(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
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
