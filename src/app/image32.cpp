#include "app/image32.h"

#include <QPaintEvent>
#include <QPainter>

#include <cstring>

#include "platform/image_memory.h"
#include "trans/frame_log.h"

namespace saver {

TImage32::TImage32(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void TImage32::SetBitmapSize(QSize size, QColor fill) {
  bitmap_ = NewImage(size, QImage::Format_RGB32);
  bitmap_.fill(fill);
  surface_ = NewImage(size, QImage::Format_RGB32);
  surface_.fill(fill);
}

void TImage32::DrawToBitmap(const QImage& frame) {
  if (bitmap_.size() != frame.size() || bitmap_.format() != QImage::Format_RGB32) {
    bitmap_ = frame.convertToFormat(QImage::Format_RGB32);
    return;
  }
  QPainter p(&bitmap_);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, frame);
}

void TImage32::PaintSurface(const QRect& target, const QImage& source, const QRect& sourceRect,
                            bool hold) {
  if (surface_.size() != bitmap_.size()) surface_ = bitmap_.copy();
  {
    QPainter p(&surface_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(target, source, sourceRect);
  }
  pictureSet_ = true;
  if (hold)
    held_ += target;
  else
    update(target);
}

void TImage32::ComposeSurface(const QRegion& changed,
                              const std::function<void(QImage& surface)>& compose) {
  if (surface_.size() != bitmap_.size()) surface_ = bitmap_.copy();
  compose(surface_);
  pictureSet_ = true;
  held_ += changed;
}

void TImage32::ShowPainted() {
  if (held_.isEmpty()) return;
  update(held_);
  held_ = QRegion();
}

void TImage32::PaintRect(const QRect& rect, const QImage& source) {
  for (QImage* target : {&bitmap_, &surface_}) {
    QPainter p(target);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(rect, source, rect);
  }
  update(rect);
}

void TImage32::Repaint() {
  // Into the surface's own memory: a fresh full-screen copy costs its pages.
  if (surface_.size() == bitmap_.size() && surface_.format() == bitmap_.format() &&
      surface_.bytesPerLine() == bitmap_.bytesPerLine())
    std::memcpy(surface_.bits(), bitmap_.constBits(), size_t(bitmap_.sizeInBytes()));
  else
    surface_ = bitmap_.copy();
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
