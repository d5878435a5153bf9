/*
 * Builds a frameless window that shows one picture with a close cross on top. SetBanner sizes the
 * window to its picture, and resizeEvent then spreads the picture label over it and moves the
 * cross to the top right corner. A left click on the cross runs its OnClick, which closes the
 * window; the picture's own OnClick is left unset here.
 */
#include "ui/exit_banner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QBitmap>
#include <QPixmap>

#include "package/translation.h"

namespace saver {
namespace {

constexpr int kCloseSize = 21;

// A plain cross in a box: the close picture.
QPixmap ClosePicture() {
  QPixmap pm(kCloseSize, kCloseSize);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::darkGray, 1));
  p.drawRect(0, 0, kCloseSize - 1, kCloseSize - 1);
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(6, 6, kCloseSize - 7, kCloseSize - 7);
  p.drawLine(kCloseSize - 7, 6, 6, kCloseSize - 7);
  return pm;
}

}  // namespace

void TClickImage::mouseReleaseEvent(QMouseEvent* e) {
  // The button must be released inside the label, so dragging off it cancels the click. OnClick
  // runs before the base handler, so it must not delete this label.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
    OnClick();
  QLabel::mouseReleaseEvent(e);
}

TExitWindow::TExitWindow(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
  setWindowTitle("Exit Banner");
  resize(342, 292);
  imgBanner = new TClickImage(this);
  imgBanner->setGeometry(rect());
  imgClose = new TClickImage(this);
  imgClose->setPixmap(ClosePicture());
  imgClose->setCursor(Qt::PointingHandCursor);
  imgClose->setToolTip(QString::fromStdString(Translate("Close")));
  imgClose->OnClick = [this] { close(); };
}

void TExitWindow::SetBanner(const QImage& picture, bool bitmapTransparency) {
  QPixmap pm = QPixmap::fromImage(picture);
  // Pixels matching the bottom-left one are masked out, and the white from paintEvent shows there.
  // A null picture has no pixel to sample.
  if (bitmapTransparency && !picture.isNull())
    pm.setMask(QBitmap::fromImage(
        picture.createMaskFromColor(picture.pixel(0, picture.height() - 1), Qt::MaskOutColor)));
  imgBanner->setPixmap(pm);
  resize(picture.size());
}

void TExitWindow::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  imgBanner->setGeometry(rect());
  // Anchored to the top right corner.
  imgClose->setGeometry(width() - 9 - kCloseSize, 8, kCloseSize, kCloseSize);
  imgClose->raise();
}

void TExitWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QPoint ExitBannerPosition(QSize screen, QSize picture) {
  return QPoint((screen.width() - picture.width()) / 2, (screen.height() - picture.height()) / 2);
}

}  // namespace saver
