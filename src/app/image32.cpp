#include "app/image32.h"

#include <QBackingStore>
#include <QWindow>
#include <QPaintEvent>
#include <QPainter>

#include <cstring>

#include "platform/image_memory.h"
#include "platform/session.h"
#include "trans/frame_log.h"
#include "trans/stretch_copy.h"

namespace saver {

TImage32::TImage32(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void TImage32::SetBitmapSize(QSize size, QColor fill) {
  LeaveWindow();
  bitmap_ = NewImage(size, QImage::Format_RGB32);
  bitmap_.fill(fill);
  // While the surface shows exactly the bitmap it shares its pixels: a
  // full frame of memory less whenever no transition runs.
  surface_ = bitmap_;
  surfaceIsBitmap_ = true;
}

void TImage32::SetPaintsOnWindow(bool on) {
  // A Wayland window's image is one of several buffers the compositor takes
  // in turn: pixels written outside a paint may land in one never shown.
  paintsOnWindow_ = on && !OnWayland();
}

QImage TImage32::surface() const {
  const QImage window = PaintedWindow();
  if (window.isNull()) return surface_;
  QImage shown = surface_.copy();
  QPainter p(&shown);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setClipRegion(windowPainted_);
  p.drawImage(0, 0, window);
  return shown;
}

QImage TImage32::WindowImage() const {
  if (!paintsOnWindow_ || !isVisible() || bitmap_.isNull() || size() != bitmap_.size())
    return QImage();
  QBackingStore* store = backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return QImage();
  const auto* image = static_cast<const QImage*>(device);
  // Pixels laid out as the surface's, one per pixel. An opaque window's
  // image may be premultiplied ARGB, which holds opaque pixels alike; a
  // window with alpha is cleared before each of its paints.
  const QWindow* handle = window()->windowHandle();
  if ((image->format() != QImage::Format_RGB32 &&
       image->format() != QImage::Format_ARGB32_Premultiplied) ||
      image->devicePixelRatio() != 1.0 || !handle || handle->format().hasAlpha())
    return QImage();
  const QPoint at = mapTo(window(), QPoint(0, 0));
  if (!image->rect().contains(QRect(at, bitmap_.size()))) return QImage();
  // Its own pixels, written in place: the window keeps them between paints.
  auto* bits = const_cast<uchar*>(image->constBits()) + qsizetype(at.y()) * image->bytesPerLine() +
               qsizetype(at.x()) * 4;
  return QImage(bits, bitmap_.width(), bitmap_.height(), image->bytesPerLine(),
                QImage::Format_RGB32);
}

QImage TImage32::PaintedWindow() const {
  if (!onWindow_) return QImage();
  QImage window = WindowImage();
  return window.constBits() == windowBits_ ? window : QImage();
}

void TImage32::Present(const QRegion& region) {
  if (isVisible()) unshown_ += region;  // a hidden widget is repainted whole when shown
  update(region);
}

void TImage32::LeaveWindow() {
  onWindow_ = false;
  windowPainted_ = QRegion();
  windowBits_ = nullptr;
}

QImage* TImage32::Canvas(QImage& window) {
  OwnSurface();
  if (onWindow_ && (window = PaintedWindow()).isNull()) {
    // The window's image was made anew (its size changed): what the
    // transition painted there is gone, and the window repaints the surface.
    LeaveWindow();
    OwnSurface();
    if (onWindow_) window = WindowImage();
  }
  return onWindow_ ? &window : &surface_;
}

void TImage32::OwnSurface() {
  if (surface_.size() != bitmap_.size()) {
    LeaveWindow();
    surface_ = bitmap_;
  }
  if (surface_.isNull() || onWindow_) return;
  // The window shows the surface (or will, once its pending paints are
  // done, which paint only what the transition has not): painting there
  // needs no copy, and the surface stays for whatever the window asks to
  // have repainted.
  const QImage window = WindowImage();
  if (!window.isNull()) {
    // A part of the surface the window has yet to paint would stay as the
    // window holds it wherever a compose says it changed more than it did.
    const QRegion due = unshown_ + held_;
    held_ = QRegion();
    if (!due.isEmpty()) repaint(due);
    if (unshown_.isEmpty()) {
      onWindow_ = true;
      windowBits_ = window.constBits();
      return;
    }
  }
  if (surface_.isDetached()) return;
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
    LeaveWindow();
  } else {
    QImage window;
    QImage& canvas = *Canvas(window);
    if (target.size() != sourceRect.size()) {
      // Stretched pieces (a line drawn over the rest of the screen) take the
      // fast copy: the painter's own goes pixel by pixel on one thread.
      StretchCopy(canvas, target, source, sourceRect, canvas.rect());
    } else {
      QPainter p(&canvas);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(target, source, sourceRect);
    }
    if (onWindow_) windowPainted_ += target & canvas.rect();
  }
  surfaceIsBitmap_ = whole;
  pictureSet_ = true;
  if (hold)
    held_ += target;
  else
    Present(target);
}

void TImage32::ComposeSurface(const QRegion& changed,
                              const std::function<void(QImage& surface)>& compose) {
  QImage window;
  compose(*Canvas(window));
  if (onWindow_) windowPainted_ += changed;
  surfaceIsBitmap_ = false;
  pictureSet_ = true;
  held_ += changed;
}

void TImage32::ShowPainted() {
  if (held_.isEmpty()) return;
  Present(held_);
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
  Present(rect);
}

void TImage32::Repaint() {
  LeaveWindow();
  surface_ = bitmap_;
  surfaceIsBitmap_ = true;
  pictureSet_ = true;
  Present(rect());
}

void TImage32::paintEvent(QPaintEvent* e) {
  unshown_ -= e->region();
  QPainter p(this);
  QRect r = e->rect();
  if (onWindow_) {
    // What the transition painted on the window is newer than the surface.
    if (PaintedWindow().isNull()) {
      LeaveWindow();  // the window's image is new: it shows nothing of ours yet
    } else {
      const QRegion stale = e->region() - windowPainted_;
      p.setClipRegion(stale);
      r = stale.boundingRect();
    }
  }
  if (r.isEmpty()) {
    // nothing of the surface's to show
  } else if (surface_.isNull()) {
    p.fillRect(r, palette().window());
  } else {
    p.drawImage(r, surface_, r);
  }
  NoteFramePresented();
  if (pictureSet_ && !pictureShown_) {
    pictureShown_ = true;
    if (OnFirstPicture) OnFirstPicture();
  }
}

}  // namespace saver
