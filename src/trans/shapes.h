// Effects 65 to 102: a wipe that smears the line ahead of it, a box that
// grows or shrinks from the middle, ellipses that open the picture,
// sweeping triangles, random bands, rectangles and ellipses, and a block
// that walks a rectangular spiral.
#pragma once

#include "trans/paint_target.h"

namespace saver {

// Each routine paints every frame and returns when the effect is done or a
// stop was requested; the final whole-picture paint is left to the caller.
// A frame count below 1 or an unknown member paints no frame.

// member = effect - 64, 1..4.
void RunLineDrop(PaintTarget& target, int member);
// Effect 69; the member is ignored.
void RunBoxOut(PaintTarget& target, int member);
// Effect 70; the member is ignored.
void RunBoxIn(PaintTarget& target, int member);
// member = effect - 70, 1..6.
void RunEllipse(PaintTarget& target, int member);

// member = effect - 76, 1..19.
void RunPolygonSweep(PaintTarget& target, int member);
// member = effect - 95, 1..5. Draws its shuffles from target.Random.
void RunRandomShapes(PaintTarget& target, int member);
// member = effect - 100, 1..2.
void RunSweepInOut(PaintTarget& target, int member);

}  // namespace saver
