// Effects 23 to 64: rectangles that move across the picture and reveal the
// new picture where they pass, strip by strip.
#pragma once

#include "trans/paint_target.h"

namespace saver {

// member = effect - 22, 1..42. Paints every frame and returns when the last
// rectangle is done or a stop was requested; the final whole-picture paint is
// left to the caller. A frame count below 1 or an unknown member paints no
// frame.
void RunUnfold(PaintTarget& target, int member);

}  // namespace saver
