// Whether the player plays a file as a built-in melody, and if not, why:
// asked for every music file an author adds, before it goes into the show.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace saver {

// Nothing when the player plays `file` as music; otherwise the reason, a
// phrase that follows the file's name ("is empty"). The extension decides,
// as in the player, whether the synthesizer (MIDI) or the media player (the
// sampled kinds) gets it; a look at the first bytes tells whether the file
// is of that kind. A file damaged further in is only found when it plays.
std::optional<std::string> WhyPlayerCannotPlayMusic(const std::string& file);

// The extensions the player plays as music, lower case with their dots.
std::vector<std::string> MusicExtensions();

}  // namespace saver
