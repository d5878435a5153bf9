// Effects 1-22: the new picture slides in, whole or in pieces (halves,
// quarters, columns, bands); effect 10 pushes the old halves apart instead.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "trans/paint_target.h"

namespace saver {

// One moving piece: a fixed window on the target through which its picture
// shows shifted by an offset that changes by a fixed amount per step.
struct TSlide {
  int32_t PictureWidth = 0, PictureHeight = 0;
  int32_t StepsLeft = 0;
  double OffsetX = 0, OffsetY = 0;
  double DeltaX = 0, DeltaY = 0;
  int32_t WindowLeft = 0, WindowRight = 0, WindowTop = 0, WindowBottom = 0;
  PaintTarget::From Picture = PaintTarget::From::New;
  IntRect PieceTargetRect, PieceSourceRect;

  void Init(int32_t x, int32_t y, int32_t steps, double deltaX, double deltaY, int32_t left,
            int32_t top, int32_t right, int32_t bottom, PaintTarget::From picture,
            int32_t pictureWidth, int32_t pictureHeight);
  // False (and nothing changed) when no steps are left; otherwise moves the
  // offset, sets the step's rectangles and says whether steps remain.
  bool Step();
  // Paints the last step's rectangles, cut to the picture; nothing when empty.
  void PaintStep(PaintTarget& target) const;
};

// Runs effect `member` (1-22) frame by frame on target; returns when it has
// ended or a stop was requested. The whole new picture is left to the caller.
void RunSlide(PaintTarget& target, int member);

}  // namespace saver
