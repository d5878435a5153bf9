// Effects 103 to 120: the new picture growing out of a point, an edge or the
// middle of each part; whole-frame blends; and wipes with a soft leading edge.
// All compose their frames through PaintTarget::Compose.
#pragma once

#include <QImage>

#include <functional>

#include "trans/paint_target.h"

namespace saver {

// One stretched piece: a fixed source rectangle of the new picture drawn into
// a destination whose four edges move by fixed amounts per step.
struct TZoom {
  int32_t PictureWidth = 0, PictureHeight = 0;
  int32_t StepsLeft = 0;
  double X = 0, Y = 0, SizeX = 0, SizeY = 0;
  double DeltaLeft = 0, DeltaRight = 0, DeltaTop = 0, DeltaBottom = 0;
  IntRect ZoomSource;
  IntRect StepTargetRect, StepSourceRect;

  void Init(int32_t x, int32_t y, int32_t sizeX, int32_t sizeY, int32_t steps, double deltaLeft,
            double deltaTop, double deltaRight, double deltaBottom, const IntRect& source,
            int32_t pictureWidth, int32_t pictureHeight);
  // False (and nothing changed) when no steps are left; otherwise the step's
  // rectangles are set and the result says whether more steps remain.
  bool Step();
};

// A moving rectangle like TFold that also prepares, at each step, a copy of
// the new picture under it whose opacity falls off across the strip.
class TFoldFade {
 public:
  int32_t PictureWidth = 0, PictureHeight = 0, StepsLeft = 0;
  double X = 0, Y = 0, ExtentX = 0, ExtentY = 0, DeltaX = 0, DeltaY = 0;
  IntRect FadeRect, FadePaintRect;
  QImage Strip;  // premultiplied, ExtentX x ExtentY
  // 1: opaque at the left falling to none at the right; 2: the reverse;
  // 3: opaque at the top falling to none at the bottom; 4: the reverse;
  // others: a random opacity per pixel.
  int32_t Kind = 0;

  // extentX and extentY must be positive.
  void Init(int32_t x, int32_t y, int32_t extentX, int32_t extentY, int32_t steps, double deltaX,
            double deltaY, const QImage& picture, int32_t kind);
  // random(256) gives the opacities of the random kind. Without fillStrip
  // only the rectangles move; FillStrip or DrawOver then does the pixels.
  bool Step(const std::function<int32_t(int32_t)>& random, bool fillStrip = true);
  // Prepares Strip for the last step's FadeRect.
  void FillStrip(const std::function<int32_t(int32_t)>& random);
  // What drawing Strip over `under` at FadeRect gives, in one pass and
  // without the strip: the picture at each pixel's opacity over `under`,
  // written into `out` at FadeRect. Fixed kinds 1-4 only, all three images
  // RGB32 and covering FadeRect; false (nothing drawn) otherwise.
  bool DrawOver(const QImage& under, QImage& out) const;

 private:
  const QImage* picture_ = nullptr;
};

// member = effect - 102, 1..12.
void RunZoom(PaintTarget& target, int member);
// member = effect - 114: 1 crossfade, 2 fade to black and back.
void RunFade(PaintTarget& target, int member);
// member = effect - 116, 1..4: soft-edged wipes from left, right, top, bottom.
// Each routine paints every frame and returns when done or when a stop was
// requested; the final whole-picture paint is left to the caller. A frame
// count below 1 or an unknown member paints no frame.
void RunFadeUnfold(PaintTarget& target, int member);

}  // namespace saver
