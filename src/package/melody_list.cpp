#include "package/melody_list.h"

namespace saver {

void AdjustMelodyList(std::vector<MelodyRecord>& melodies, int32_t& melodyCount,
                      bool useCustomPlaylist, std::vector<std::string>& customPlaylist,
                      bool playOneRandom, const RandomBelow& random) {
  if (useCustomPlaylist) {
    melodyCount = static_cast<int32_t>(customPlaylist.size());
    melodies.resize(customPlaylist.size());
  }
  if (playOneRandom && melodyCount > 1) {
    const int32_t k = random(melodyCount);
    if (useCustomPlaylist) {
      // The player counts the own list by its length: only the drawn track stays.
      customPlaylist[0] = customPlaylist[size_t(k)];
      customPlaylist.resize(1);
    } else
      melodies[0] = melodies[size_t(k)];
    melodyCount = 1;
  }
}

}  // namespace saver
