// Where a shown item goes: the picture inside the frame, the movie panel on
// the screen, the background picture on the background. Integer arithmetic
// only; the callers do the drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/geometry.h"
#include "base/random.h"

namespace saver {

// Control bounds: position and size.
struct PanelBounds {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PanelBounds&) const = default;
};

// Size-and-position modes (the Stretch setting, or an item's own sizeMode).
inline constexpr int32_t kSizeFit = 0;
inline constexpr int32_t kSizeStretch = 1;
inline constexpr int32_t kSizeNaturalCentre = 2;
inline constexpr int32_t kSizeNaturalRandom = 3;
inline constexpr int32_t kSizeShrinkCentre = 4;
inline constexpr int32_t kSizeShrinkRandom = 5;

// An item's own mode wins unless it is -1.
inline int32_t EffectiveSizeMode(int32_t itemSizeMode, int32_t stretchSetting) {
  return itemSizeMode != -1 ? itemSizeMode : stretchSetting;
}

// Aspect-preserving fit of content c x d into container a x b, centred; scales
// up as well as down. A zero in any size gives the whole container.
IntRect FitRect(int32_t containerWidth, int32_t containerHeight, int32_t contentWidth,
                int32_t contentHeight);

// The picture's rectangle in a frame of frameWidth x frameHeight. Nothing
// when the picture cannot be placed (mode 0 with a zero width or height).
// Random positions draw from random; an empty range draws nothing and gives 0.
std::optional<IntRect> PlacePicture(int32_t mode, int32_t frameWidth, int32_t frameHeight,
                                    int32_t pictureWidth, int32_t pictureHeight,
                                    const RandomBelow& random);

// Bounds of the movie panel on a screen of screenWidth x screenHeight for a
// movie occupying movieRect. The panel is one pixel larger than the movie
// unless stretched or shrunk to fit. In the random modes a movie exactly as
// wide (high) as the screen leaves a negative range; it is placed at 0.
PanelBounds PlaceDisplayPanel(int32_t mode, const IntRect& movieRect, int32_t screenWidth,
                              int32_t screenHeight, const RandomBelow& random);

// How the background picture covers a canvas: unscaled copies at the given
// corners (tiling or centring), or one scaled copy into scaledInto. A scaled
// copy is given only when it would be drawn (non-empty canvas and rectangle).
struct BackgroundPlacement {
  std::vector<IntPoint> unscaledAt;
  std::optional<IntRect> scaledInto;
};

// mode 0 tiles, 1 fits, anything else centres (fitting when it does not fit).
BackgroundPlacement PlaceBackgroundPicture(int32_t canvasWidth, int32_t canvasHeight, int32_t mode,
                                           int32_t pictureWidth, int32_t pictureHeight);

}  // namespace saver
