// The exit banner: a borderless window the size of the banner picture,
// centred on the screen, shown once after a full-screen show.
#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>

namespace saver {

// A picture that answers a click.
class TClickImage : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class TExitWindow : public QDialog {
 public:
  explicit TExitWindow(QWidget* parent = nullptr);

  // The banner fills the window; a BMP shows the white shape where it has
  // the colour of its bottom-left pixel.
  void SetBanner(const QImage& picture, bool bitmapTransparency);

  TClickImage* imgBanner;
  TClickImage* imgClose;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};

// Where the banner goes: centred on a screen of the given size.
QPoint ExitBannerPosition(QSize screen, QSize picture);

}  // namespace saver
