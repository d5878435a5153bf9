#include "app/image32.h"

#include <QPaintEvent>
#include <QPainter>

#include <cstring>

#include "platform/image_memory.h"
#include "trans/frame_log.h"
#include "trans/stretch_copy.h"

namespace saver {

TImage32::TImage32(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void TImage32::SetBitmapSize(QSize size, QColor fill) {
  bitmap_ = NewImage(size, QImage::Format_RGB32);
  bitmap_.fill(fill);
  // While the surface shows exactly the bitmap it shares its pixels: a
  // full frame of memory less whenever no transition runs.
  surface_ = bitmap_;
  surfaceIsBitmap_ = true;
}

void TImage32::OwnSurface() {
  if (surface_.size() != bitmap_.size()) surface_ = bitmap_;
  if (surface_.isNull() || surface_.isDetached()) return;
  QImage own = NewImage(surface_.size(), surface_.format());
  if (own.isNull() || own.bytesPerLine() != surface_.bytesPerLine()) {
    surface_ = surface_.copy();
    return;
  }
  std::memcpy(own.bits(), surface_.constBits(), size_t(surface_.sizeInBytes()));
  surface_ = std::move(own);
}

void TImage32::DrawToBitmap(const QImage& frame) {
  surfaceIsBitmap_ = false;
  // Shared pixels are not drawn over: that would copy them first.
  if (bitmap_.size() != frame.size() || bitmap_.format() != QImage::Format_RGB32 ||
      !bitmap_.isDetached()) {
    bitmap_ = frame.convertToFormat(QImage::Format_RGB32);
    return;
  }
  QPainter p(&bitmap_);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, frame);
}

QImage TImage32::SwapBitmap(const QImage& frame) {
  if (frame.size() != bitmap_.size() || frame.format() != QImage::Format_RGB32) {
    DrawToBitmap(frame);
    return QImage();
  }
  QImage old = std::move(bitmap_);
  bitmap_ = frame;
  const bool shown = surfaceIsBitmap_;
  surfaceIsBitmap_ = false;
  return shown ? old : QImage();
}

void TImage32::PaintSurface(const QRect& target, const QImage& source, const QRect& sourceRect,
                            bool hold) {
  // A whole bitmap painted over the whole surface (a transition's last frame).
  const QRect all(QPoint(0, 0), bitmap_.size());
  const bool whole = target == all && sourceRect == all && source.size() == bitmap_.size() &&
                     source.constBits() == bitmap_.constBits();
  if (whole) {
    surface_ = bitmap_;
  } else {
    OwnSurface();
    if (target.size() != sourceRect.size()) {
      // Stretched pieces (a line drawn over the rest of the screen) take the
      // fast copy: the painter's own goes pixel by pixel on one thread.
      StretchCopy(surface_, target, source, sourceRect, surface_.rect());
    } else {
      QPainter p(&surface_);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(target, source, sourceRect);
    }
  }
  surfaceIsBitmap_ = whole;
  pictureSet_ = true;
  if (hold)
    held_ += target;
  else
    update(target);
}

void TImage32::ComposeSurface(const QRegion& changed,
                              const std::function<void(QImage& surface)>& compose) {
  OwnSurface();
  compose(surface_);
  surfaceIsBitmap_ = false;
  pictureSet_ = true;
  held_ += changed;
}

void TImage32::ShowPainted() {
  if (held_.isEmpty()) return;
  update(held_);
  held_ = QRegion();
}

void TImage32::PaintRect(const QRect& rect, const QImage& source) {
  // Painted alike, shared pixels stay shared.
  const bool shared = surface_.constBits() == bitmap_.constBits();
  if (shared) surface_ = QImage();
  for (QImage* target : {&bitmap_, &surface_}) {
    if (target->isNull()) continue;
    QPainter p(target);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(rect, source, rect);
  }
  if (shared) surface_ = bitmap_;
  update(rect);
}

void TImage32::Repaint() {
  surface_ = bitmap_;
  surfaceIsBitmap_ = true;
  pictureSet_ = true;
  update();
}

void TImage32::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect r = e->rect();
  if (surface_.isNull())
    p.fillRect(r, palette().window());
  else
    p.drawImage(r, surface_, r);
  NoteFramePresented();
  if (pictureSet_ && !pictureShown_) {
    pictureShown_ = true;
    if (OnFirstPicture) OnFirstPicture();
  }
}

}  // namespace saver
