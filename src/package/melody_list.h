// The two adjustments made to the music list right after the melody records
// are loaded: the user's own playlist replaces the built-in tracks, and the
// one-random choice keeps a single track.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/random.h"
#include "package/package_format.h"

namespace saver {

// melodyCount is the header's count, updated to the active list's length.
// With useCustomPlaylist, customPlaylist is the list read from the settings.
void AdjustMelodyList(std::vector<MelodyRecord>& melodies, int32_t& melodyCount,
                      bool useCustomPlaylist, std::vector<std::string>& customPlaylist,
                      bool playOneRandom, const RandomBelow& random);

}  // namespace saver
