// What kind of item an extension names (compared upper-cased).
#pragma once

#include <string>
#include <string_view>

#include "base/text.h"

namespace saver {

enum class ItemKind { Picture, AnimatedGif, Flash, Video };

// ".SWF" and ".FLA".
bool IsFlashItem(std::string_view extension);
// ".ASF", ".WMV", ".AVI", ".MPEG", ".MPG" video; ".GIF"; Flash; else a still picture.
ItemKind KindOfItem(std::string_view extension);

}  // namespace saver
