// The full-window image control. `bitmap` is what the next repaint shows;
// `surface` is what the window shows now. Drawing a frame onto the bitmap
// leaves the screen alone; a transition paints rectangles of the surface;
// a repaint copies the bitmap to the surface. Painting on the window, a
// transition's surface is the window's own image (see SetPaintsOnWindow).
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>

namespace saver {

class TImage32 : public QWidget {
 public:
  explicit TImage32(QWidget* parent = nullptr);

  const QImage& bitmap() const { return bitmap_; }
  // What the window shows (a copy of the window's image while a transition
  // paints on it).
  QImage surface() const;
  // Whether transitions may paint straight into the image the window itself
  // presents instead of a surface of their own: a full frame of memory less
  // while they run. Only for a window that nothing else covers: what a
  // covering widget paints over would be lost to the transition.
  void SetPaintsOnWindow(bool on);
  // Sizes both images (RGB32), keeping nothing.
  void SetBitmapSize(QSize size, QColor fill);
  // Draws the frame onto the bitmap only (change notifications suspended).
  void DrawToBitmap(const QImage& frame);
  // The same without copying: the bitmap shares the frame's pixels (whoever
  // writes either one later gets a copy of its own). Returns the old bitmap
  // when the surface shows exactly its pixels, so that it can stand for
  // the surface's picture; null otherwise.
  QImage SwapBitmap(const QImage& frame);
  // Paints a part of an image onto the surface at `target` and asks for an
  // update of that rectangle only; held, the update waits for ShowPainted,
  // so the pieces of one transition frame reach the screen together.
  void PaintSurface(const QRect& target, const QImage& source, const QRect& sourceRect,
                    bool hold = false);
  void ShowPainted();
  // Lets compose draw onto the surface (it changes nothing outside
  // `changed`) and holds `changed` for ShowPainted, like PaintSurface.
  void ComposeSurface(const QRegion& changed, const std::function<void(QImage& surface)>& compose);
  // Paints a part of an image at the same place onto both the bitmap and the
  // surface (animation frames belong to the picture) and shows that part.
  void PaintRect(const QRect& rect, const QImage& source);
  // Copies the bitmap to the surface and shows it.
  void Repaint();
  // While it shows exactly the bitmap, the surface shares the bitmap's
  // pixels; painting it apart gives it pixels of its own first. A
  // transition asks for that before it starts, so that the copy does not
  // fall into its first frame. Painting on the window, nothing is copied:
  // the transition paints the window's image, and the surface stays what
  // the window showed when it began.
  void OwnSurface();

  // Called once, when a painted picture first reaches the window.
  std::function<void()> OnFirstPicture;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  // The window's image at this widget's place (its pixels, not a copy), or
  // null when it cannot stand for the surface.
  QImage WindowImage() const;
  // The window's image while it is the one a transition paints, else null.
  QImage PaintedWindow() const;
  // Asks the window to show that part of the surface.
  void Present(const QRegion& region);
  // Ends painting on the window: the surface is the truth everywhere again.
  void LeaveWindow();
  // Where a transition's pieces go: the window's image (into `window`) or
  // the surface.
  QImage* Canvas(QImage& window);

  QImage bitmap_, surface_;
  QRegion held_;
  QRegion unshown_;  // asked for and not yet painted by the window
  bool paintsOnWindow_ = false;
  bool onWindow_ = false;              // a transition paints the window's image
  QRegion windowPainted_;              // what it painted there: newer than the surface
  const uchar* windowBits_ = nullptr;  // the window image it painted
  bool surfaceIsBitmap_ = false;       // the surface shows exactly the bitmap's pixels
  bool pictureSet_ = false, pictureShown_ = false;
};

}  // namespace saver
