#include "app/image32.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QPainter>

#include <string>
#include <vector>

#include "base/geometry.h"
#include "support/gui_app.h"
#include "support/recording_target.h"
#include "trans/transition.h"

namespace saver {
namespace {

QImage Filled(QSize size, QRgb colour) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

// The surface shares the bitmap's pixels while it shows exactly them. Every
// way of painting one of the two apart must leave the other, and whatever
// else holds those pixels (the frame handed in, the old picture a
// transition starts from), as it was.
TEST(TImage32, TheSurfaceSharesTheBitmapOnlyUntilEitherIsPaintedApart) {
  test::GuiApp();
  const QSize size(64, 48);
  const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0),
             blue = qRgb(0, 0, 255);
  const QRect part(8, 8, 16, 16);
  TImage32 image;
  image.SetBitmapSize(size, Qt::black);
  EXPECT_EQ(image.surface(), Filled(size, black));
  EXPECT_EQ(image.bitmap(), Filled(size, black));

  // A picture shown at once, then the next one coming in by a transition.
  const QImage first = Filled(size, red);
  image.SwapBitmap(first);
  image.PaintSurface(QRect(QPoint(0, 0), size), image.bitmap(), QRect(QPoint(0, 0), size));
  EXPECT_EQ(image.surface(), first);
  const QImage second = Filled(size, green);
  const QImage old = image.SwapBitmap(second);
  ASSERT_EQ(old, first) << "the screen showed exactly the old bitmap";
  image.OwnSurface();
  image.PaintSurface(part, second, part);
  image.ComposeSurface(QRegion(QRect(40, 8, 8, 8)),
                       [&](QImage& surface) { QPainter(&surface).fillRect(40, 8, 8, 8, blue); });
  EXPECT_EQ(old, Filled(size, red)) << "the transition's old picture";
  EXPECT_EQ(first, Filled(size, red));
  EXPECT_EQ(second, Filled(size, green)) << "the frame handed in";
  EXPECT_EQ(image.bitmap(), second);
  EXPECT_EQ(image.surface().pixel(10, 10), green);
  EXPECT_EQ(image.surface().pixel(42, 10), blue);
  EXPECT_EQ(image.surface().pixel(60, 40), red);

  // The last frame shows the whole bitmap: shared again, and an animation
  // frame painted into both shows in both, the frame handed in untouched.
  image.PaintSurface(QRect(QPoint(0, 0), size), image.bitmap(), QRect(QPoint(0, 0), size));
  EXPECT_EQ(image.surface(), second);
  image.PaintRect(part, Filled(size, blue));
  EXPECT_EQ(image.bitmap().pixel(10, 10), blue);
  EXPECT_EQ(image.surface(), image.bitmap());
  EXPECT_EQ(second, Filled(size, green));

  // A frame drawn onto the bitmap waits for the repaint.
  image.DrawToBitmap(Filled(size, red));
  EXPECT_EQ(image.surface().pixel(10, 10), blue);
  EXPECT_EQ(image.surface().pixel(60, 40), green);
  image.Repaint();
  EXPECT_EQ(image.surface(), Filled(size, red));
}

// Runs an effect onto a TImage32 as the show does: pieces and composes held
// until the frame ends, then shown.
class ImageTarget : public test::RecordingTarget {
 public:
  ImageTarget(TImage32& image, QImage fresh, QImage old, int32_t frames,
              std::function<void()> frameEnd)
      : RecordingTarget(std::move(fresh), std::move(old), frames),
        image_(image),
        frameEnd_(std::move(frameEnd)) {}
  bool ComposesOnWork() const override { return false; }
  void PaintClipped(From from, const IntRect& s, const IntRect& t) override {
    if (s.empty() || t.empty()) return;
    const QImage& source = from == From::New   ? NewPicture()
                           : from == From::Old ? OldPicture()
                                               : WorkPicture();
    image_.PaintSurface(ToQRect(t), source, ToQRect(s), true);
  }
  void Compose(const IntRect&, const QRegion& changed, const ComposeFn& compose) override {
    if (!changed.isEmpty()) image_.ComposeSurface(changed, compose);
  }
  void WaitFrame() override {
    RecordingTarget::WaitFrame();
    image_.ShowPainted();
    frameEnd_();
  }

 private:
  TImage32& image_;
  std::function<void()> frameEnd_;
};

// The pixels a window presents at a widget's place.
QImage Presented(const QWidget& widget) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const auto* store = static_cast<const QImage*>(widget.window()->backingStore()->paintDevice());
  return store->copy(QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()))
      .convertToFormat(QImage::Format_RGB32);
}

// Where two images of one size first differ, or "" when they do not.
std::string FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) +
               "): " + std::to_string(a.pixel(x, y)) + " vs " + std::to_string(b.pixel(x, y));
  return "";
}

// Transitions painted straight into the window's own image show what they
// show through a surface of their own, frame by frame, also when the window
// has itself repainted in between (which must not bring back the old
// picture where the transition has painted), and end on the new picture.
class TImage32OnWindow : public ::testing::Test {};

TEST_F(TImage32OnWindow, TransitionsShowWhatTheSurfaceWould) {
  test::GuiApp();
  const QSize size(97, 61);
  const QImage fresh = test::NewPicture(size.width(), size.height());
  const QImage oldPicture = test::OldPicture(size.width(), size.height());
  const int frames = 12;

  // Starts a transition from the old picture to the new one; returns the
  // old picture as the image hands it back.
  auto start = [&](TImage32& image) {
    image.SetBitmapSize(size, Qt::black);
    image.SwapBitmap(oldPicture.copy());
    image.PaintSurface(QRect(QPoint(0, 0), size), image.bitmap(), QRect(QPoint(0, 0), size));
    QImage shown = image.SwapBitmap(fresh.copy());
    image.OwnSurface();
    return shown;
  };

  QWidget window;
  window.resize(size);
  auto* onWindow = new TImage32(&window);
  onWindow->setGeometry(QRect(QPoint(0, 0), size));
  onWindow->SetPaintsOnWindow(true);
  window.show();
  QCoreApplication::processEvents();

  for (int effect = 1; effect <= 120; ++effect) {
    SCOPED_TRACE("effect " + std::to_string(effect));
    TImage32 reference;
    std::vector<QImage> want;
    const QImage refOld = start(reference);
    ImageTarget ref(reference, fresh, refOld, frames, [&] { want.push_back(reference.surface()); });
    DispatchEffect(EffectFamilies(), ref, effect);

    const QImage old = start(*onWindow);
    if (effect == 1) {
      ASSERT_EQ(Presented(*onWindow), oldPicture);
      EXPECT_FALSE(old.isDetached()) << "the surface was copied although the window is painted";
    }
    size_t frame = 0;
    ImageTarget target(*onWindow, fresh, old, frames, [&] {
      if (frame >= want.size() || HasFailure()) return;
      if (frame % 3 == 1) window.repaint();  // the window's own repaint of everything
      EXPECT_EQ(FirstDifference(Presented(*onWindow), want[frame]), "") << "frame " << frame + 1;
      EXPECT_EQ(FirstDifference(onWindow->surface(), want[frame]), "") << "frame " << frame + 1;
      ++frame;
    });
    DispatchEffect(EffectFamilies(), target, effect);
    EXPECT_EQ(frame, want.size());
    if (HasFailure()) return;
    EXPECT_EQ(old, oldPicture) << "the old picture was painted over";

    // The last frame is the whole new picture; the window then shows it
    // everywhere, also where it last held a transition's piece.
    onWindow->PaintSurface(QRect(QPoint(0, 0), size), onWindow->bitmap(),
                           QRect(QPoint(0, 0), size));
    EXPECT_EQ(Presented(*onWindow), fresh);
    window.repaint();
    EXPECT_EQ(Presented(*onWindow), fresh);
  }
}

}  // namespace
}  // namespace saver
