/*
 * Sorts items by their whole extension, leading dot included, so "swf" without its dot ends as a
 * still picture.
 */
#include "slideshow/item_kind.h"

namespace saver {

bool IsFlashItem(std::string_view extension) {
  const std::string e = UpperCase(extension);
  return e == ".SWF" || e == ".FLA";
}

ItemKind KindOfItem(std::string_view extension) {
  const std::string e = UpperCase(extension);
  // Asking IsFlashItem keeps the Flash extensions in one list for both functions.
  if (IsFlashItem(e)) return ItemKind::Flash;
  if (e == ".ASF" || e == ".WMV" || e == ".AVI" || e == ".MPEG" || e == ".MPG")
    return ItemKind::Video;
  if (e == ".GIF") return ItemKind::AnimatedGif;
  return ItemKind::Picture;
}

}  // namespace saver
