/*
 * Checks how AdjustMelodyList changes a melody array, its count and a playlist in place, for
 * built-in tracks and for the user's own list. A table covers choosing one entry at random, with a
 * fake random source that returns a set index and counts its calls. A separate test looks at the
 * slots added when the playlist is longer than the array.
 */
#include "package/melody_list.h"

#include <gtest/gtest.h>

namespace saver {
namespace {

// Record i gets data offset i * 10 and extension ".T" plus i, so either field shows which track it
// came from.
std::vector<MelodyRecord> Tracks(int n) {
  std::vector<MelodyRecord> v;
  for (int i = 0; i < n; ++i) v.push_back({{i * 10, i, 0}, ".T" + std::to_string(i)});
  return v;
}

TEST(MelodyList, Adjustments) {
  const struct {
    const char* name;
    int tracks;
    bool custom;
    std::vector<std::string> playlist;
    bool oneRandom;
    // -1 marks rows where no draw may happen, since with one track or none there is nothing to
    // choose.
    int32_t drawn;  // what the random source returns
    int32_t expectedCount;
    std::string expectedFirst;  // extension of melody 0, or playlist entry 0
  } cases[] = {
      {"built-in list unchanged", 3, false, {}, false, 0, 3, ".T0"},
      {"one random built-in track", 3, false, {}, true, 2, 1, ".T2"},
      {"one random with a single track draws nothing", 1, false, {}, true, -1, 1, ".T0"},
      {"one random with no tracks", 0, false, {}, true, -1, 0, ""},
      {"own playlist replaces the tracks", 3, true, {"/a.mp3", "/b.mp3"}, false, 0, 2, "/a.mp3"},
      {"empty own playlist plays nothing", 3, true, {}, false, 0, 0, ""},
      {"one random from the own playlist", 1, true, {"/a", "/b", "/c"}, true, 1, 1, "/b"},
  };
  for (const auto& k : cases) {
    auto melodies = Tracks(k.tracks);
    int32_t count = k.tracks;
    auto playlist = k.playlist;
    int calls = 0;
    AdjustMelodyList(melodies, count, k.custom, playlist, k.oneRandom, [&](int32_t n) {
      ++calls;
      // The draw must be offered the number of candidates: the playlist's length when it is in
      // use, otherwise the track count.
      EXPECT_EQ(n, k.custom ? int32_t(k.playlist.size()) : k.tracks) << k.name;
      return k.drawn;
    });
    EXPECT_EQ(count, k.expectedCount) << k.name;
    EXPECT_EQ(calls, k.drawn >= 0 && k.oneRandom ? 1 : 0) << k.name;
    if (k.custom) {
      // The array follows the playlist's original length even when one entry is picked: in the
      // last row it grows from 1 to 3, while the playlist shrinks to "/b" alone.
      EXPECT_EQ(melodies.size(), k.playlist.size()) << k.name;
      EXPECT_EQ(playlist.size(), size_t(k.expectedCount))
          << k.name << ": the list is as long as the count";
      if (count > 0) {
        EXPECT_EQ(playlist[0], k.expectedFirst) << k.name;
      }
    } else if (count > 0) {
      EXPECT_EQ(melodies[0].extension, k.expectedFirst) << k.name;
      // The whole record is copied, not just its name.
      EXPECT_EQ(melodies[0].entry.dataOffset, std::stoi(k.expectedFirst.substr(2)) * 10) << k.name;
    }
  }
}

TEST(MelodyList, OwnPlaylistGrowsTheArrayWithEmptySlots) {
  auto melodies = Tracks(1);
  int32_t count = 1;
  std::vector<std::string> playlist = {"/a", "/b", "/c"};
  AdjustMelodyList(melodies, count, true, playlist, false, [](int32_t) { return 0; });
  ASSERT_EQ(melodies.size(), 3u);
  EXPECT_EQ(melodies[0].extension, ".T0");
  // Added slots are default records, while the existing track keeps its place.
  EXPECT_EQ(melodies[2], MelodyRecord{});
}

}  // namespace
}  // namespace saver
