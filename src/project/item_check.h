// Whether the player can show a file as an item, and if not, why: asked for
// every file an author adds, before it goes into the show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace saver {

// How the player takes an item, by its extension (compared upper-cased):
// the same split as the slideshow's item kinds, which lie above this room.
enum class ItemFileKind { Jpeg, Metafile, Picture, AnimatedGif, Flash, Video };
ItemFileKind KindOfItemFile(std::string_view extension);

// Nothing when the player can show `file` as an item; otherwise the reason,
// a phrase that follows the file's name ("is empty"). The file's extension
// chooses the kind, a look at its first bytes tells whether it is one, and a
// picture is decoded to find damage.
std::optional<std::string> WhyPlayerCannotShow(const std::string& file);

}  // namespace saver
