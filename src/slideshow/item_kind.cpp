#include "slideshow/item_kind.h"

namespace saver {

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

bool IsFlashItem(std::string_view extension) {
  const std::string e = UpperCase(extension);
  return e == ".SWF" || e == ".FLA";
}

ItemKind KindOfItem(std::string_view extension) {
  const std::string e = UpperCase(extension);
  if (IsFlashItem(e)) return ItemKind::Flash;
  if (e == ".ASF" || e == ".WMV" || e == ".AVI" || e == ".MPEG" || e == ".MPG") return ItemKind::Video;
  if (e == ".GIF") return ItemKind::AnimatedGif;
  return ItemKind::Picture;
}

}  // namespace saver
