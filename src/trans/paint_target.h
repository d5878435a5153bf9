// What an effect family needs while it paints: the pictures, copies of
// rectangles onto the target, the stop flags and the frame pacing. The
// transition thread passes one that paints through the user-interface
// thread; tests pass one that paints at once and records every call.
#pragma once

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <utility>

#include "base/geometry.h"

namespace saver {

class PaintTarget {
 public:
  enum class From { New, Old, Work };
  virtual ~PaintTarget() = default;

  // Copies sourceRect of one picture to targetRect of the target (stretched
  // when the sizes differ). Empty rectangles paint nothing. What lies outside
  // the picture is cut off both rectangles alike, so no family can paint
  // past the picture or read past its source.
  void Paint(From from, const IntRect& sourceRect, const IntRect& targetRect);
  // One composed frame. compose(canvas) draws it onto a canvas that holds
  // every frame before it, and changes nothing outside `changed`, a part of
  // `frame` (a rectangle of the picture). Here the canvas is the work
  // picture, which is then painted at `frame`. A target that presents its
  // own surface may instead let compose draw onto that surface and show
  // `changed` only: the screen is the same, without the frame's extra copy.
  using ComposeFn = std::function<void(QImage& canvas)>;
  virtual void Compose(const IntRect& frame, const QRegion& changed, const ComposeFn& compose);
  // Whether Compose's canvas is the work picture (so a family that builds
  // on the old picture must put it there first) rather than the surface,
  // which shows the old picture already.
  virtual bool ComposesOnWork() const { return true; }
  // FinishRequested or SkipRequested is set.
  virtual bool StopRequested() const = 0;
  // The frame loop's pacing: the start of a frame, and the wait at its end
  // (at least the frame period since the start, cut short by a stop request).
  virtual void StartFrame() = 0;
  virtual void WaitFrame() = 0;

  virtual const QImage& NewPicture() const = 0;
  virtual const QImage& OldPicture() const = 0;
  // Scratch space of the new picture's size in which families compose whole
  // frames; its content is not initialised.
  virtual QImage& WorkPicture() = 0;

  // Uniform in [0, n) for the families that shuffle; seeded per transition.
  std::function<int32_t(int32_t n)> Random;

  int32_t FrameCount = 64;
  int32_t PictureWidth = 0;
  int32_t PictureHeight = 0;

 protected:
  // Paint with both rectangles inside the picture (or both empty).
  virtual void PaintClipped(From from, const IntRect& sourceRect, const IntRect& targetRect) = 0;
};

// The parts of source and target that lie inside a picture of width x height
// when source is stretched onto target; both empty when nothing does.
std::pair<IntRect, IntRect> ClipToPicture(const IntRect& source, const IntRect& target,
                                          int32_t width, int32_t height);

// Round to nearest, halves to even (the default rounding mode).
int32_t RoundEven(double v);

// The moving rectangle several families share: each step reveals one
// rectangle of the new picture at the same place and moves it by a fixed
// amount; its size does not change.
struct TFold {
  int32_t PictureWidth = 0, PictureHeight = 0;
  int32_t StepsLeft = 0;
  double X = 0, Y = 0, ExtentX = 0, ExtentY = 0, DeltaX = 0, DeltaY = 0;
  IntRect RevealRect, PaintRect;

  void Init(int32_t x, int32_t y, int32_t extentX, int32_t extentY, int32_t steps, double deltaX,
            double deltaY, int32_t pictureWidth, int32_t pictureHeight);
  // False (and nothing changed) when no steps are left; otherwise the step's
  // rectangles are set and the result says whether more steps remain.
  bool Step();
  // Paints the last step's rectangle from the new picture.
  void PaintStep(PaintTarget& target) const {
    target.Paint(PaintTarget::From::New, RevealRect, PaintRect);
  }
};

}  // namespace saver
