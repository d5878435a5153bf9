// The effect list of the configuration panel and the selection string: one
// character per selected effect, its code being the effect number 1..120.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "package/melody_list.h"  // RandomBelow

namespace saver {

inline constexpr int32_t kEffectCount = 120;

// Item k is effect k + 1.
extern const std::array<std::string_view, kEffectCount> kEffectNames;

// One character per checked item, in list order. Checks past the 120th are ignored.
std::string SelectionToString(const std::vector<bool>& checks);
// 120 checks. A character 0 or above 120 (a damaged setting) checks nothing;
// a repeated one is simply checked.
std::vector<bool> SelectionFromString(std::string_view selection);

// 0 for an empty selection, else the code of a uniformly drawn character
// (a repeated effect is drawn more often).
int32_t RandomEffect(std::string_view selection, const RandomBelow& random);

// Reduced motion: every transition is the plain crossfade at one calm pace.
inline constexpr int32_t kCrossfadeEffect = 115;
// The crossfade steps its opacity by 765 / frames (at least 1): 320 frames
// give steps of 2, so 127 frames, over a second at 9 ms or more a frame.
inline constexpr int32_t kCalmFrameCount = 320;
// The effect of a reduced-motion show: none where the selection has none
// (the picture simply appears), else the crossfade, whatever was selected.
int32_t CalmEffect(std::string_view selection);

}  // namespace saver
