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

ItemFileKind KindOfItemPath(const std::string& file);

// The reason given for a picture whose decoder fails.
inline constexpr const char* kDamagedPicture = "is a damaged picture: it does not decode";

// Nothing when the player can show `file` as an item; otherwise the reason,
// a phrase that follows the file's name ("is empty"). The file's extension
// chooses the kind, a look at its first bytes tells whether it is one, and a
// picture is decoded to find damage (a JPEG at 1/8 of its size, in the DCT).
std::optional<std::string> WhyPlayerCannotShow(const std::string& file);
// Its two halves. The cheap one: the file opens and is of its kind by its
// first bytes (for other pictures: some reader takes it), nothing decoded.
std::optional<std::string> WhyNotItemFile(const std::string& file);
// The costly one: a picture decoded (nothing for the other kinds).
std::optional<std::string> WhyPictureNotDecoded(const std::string& file);
// Whether only a decode finds a file of this kind damaged.
bool DecodeTellsDamage(ItemFileKind kind);

// Whether files with this extension are compressed already (pictures,
// movies, compressed sounds), so a package stores them as they are.
bool StoredAsItIs(std::string_view extension);

}  // namespace saver
