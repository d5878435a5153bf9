/*
 * Plays slideshow sequences without a window and checks which item comes next, when a transition
 * is allowed and how the slide timer is set. Show wraps ItemSequencer and records what it does:
 * its constructor starts the show, loads the first item and already chooses the second, so the
 * counter runs one item ahead of the screen. Scripts of ticks and Back commands drive it further,
 * and the tests compare the records with tables or with rules the order must keep. Random draws
 * come in through a callback, seeded or scripted, which keeps a run repeatable. The timer tests
 * are plain tables of input and expected setting.
 */
#include "slideshow/sequencing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace saver {
namespace {

// The engine sits behind a shared_ptr so that copies of the callback draw from one continuing
// sequence instead of each replaying it from the seed. A range of zero or less is reported as a
// test failure, since 0 to n - 1 would then be empty.
RandomBelow Seeded(uint32_t seed) {
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine](int32_t n) {
    EXPECT_GT(n, 0);
    return std::uniform_int_distribution<int32_t>(0, n - 1)(*engine);
  };
}

// Drives the sequencer the way the window does with the desktop opening off:
// load ItemCounter, then choose. The first load never has a transition; a
// later one has one while the effect selection has not been emptied.
struct Show {
  ItemSequencer seq;
  std::vector<int32_t> loaded;
  std::vector<bool> withTransition;
  std::vector<int32_t> picks;  // ItemCounter after every choice
  // Latches: once a call reports the selection emptied, it stays so for the rest of the show.
  bool effectsEmptied = false;

  // Leaves one entry in loaded and one in picks. With ticks alone, picks[i] is therefore the item
  // that loaded[i + 1] will hold.
  Show(SequenceSettings s, RandomBelow random) : seq(s, std::move(random)) {
    effectsEmptied |= seq.StartShow();
    loaded.push_back(seq.ItemCounter());
    withTransition.push_back(false);
    Choose();
  }
  void Choose() {
    effectsEmptied |= seq.ChooseNextCounter();
    picks.push_back(seq.ItemCounter());
  }
  void Tick() {
    loaded.push_back(seq.ItemCounter());
    // Read before Choose, so the load is judged by the choices made up to now. With an intro and
    // one item, the first load of item 1 still has a transition; choosing item 1 again empties the
    // selection for the loads after it.
    withTransition.push_back(!effectsEmptied);
    Choose();
  }
  // Adds two picks but one load: the item gone back to, and the one chosen after it. Tests that
  // index picks past a Back must count both.
  void Back() {
    effectsEmptied |= seq.Back();
    picks.push_back(seq.ItemCounter());
    Tick();
  }
  // 'T' a tick, 'B' the Back command (which loads at once).
  void Run(const std::string& script) {
    for (char c : script) c == 'B' ? Back() : Tick();
  }
};

// Expected lists hold one entry more than the script, for the load at the start. As the counter is
// one ahead, Back must land two before it: with four items and "TTBB", item 2 is shown and the
// counter is 3, so the first B loads 1, and the second, with the counter at 2, loads 0.
TEST(Sequencing, OrderOfLoadedItems) {
  const struct {
    const char* name;
    int32_t n;
    int32_t order;
    bool intro;
    std::string script;
    std::vector<int32_t> expected;
  } cases[] = {
      {"two items wrap round", 2, 0, false, "TTT", {0, 1, 0, 1}},
      {"back while item 1 is shown loads item 0", 2, 0, false, "TBT", {0, 1, 0, 1}},
      {"back at item 0 loads the last item", 3, 0, false, "BTT", {0, 2, 0, 1}},
      {"back twice walks backwards", 4, 0, false, "TTBB", {0, 1, 2, 1, 0}},
      {"intro then items 1..3 only", 4, 0, true, "TTTTTT", {0, 1, 2, 3, 1, 2, 3}},
      {"back from item 1 skips the intro", 4, 0, true, "TBT", {0, 1, 3, 1}},
      {"back at 2 then 1 wraps past the intro", 4, 0, true, "TTBB", {0, 1, 2, 1, 3}},
      {"one item repeats", 1, 0, false, "TB", {0, 0, 0}},
      {"no items stays at -1", 0, 0, false, "TB", {-1, -1, -1}},
      {"unknown order keeps the counter", 3, 7, false, "TB", {-1, -1, -1}},
      {"unknown order with an intro stays on it", 3, 7, true, "TTB", {0, 0, 0, 0}},
      {"negative order with an intro stays on it", 2, -1, true, "TT", {0, 0, 0}},
  };
  for (const auto& k : cases) {
    Show show({k.n, k.order, k.intro}, Seeded(1));
    show.Run(k.script);
    EXPECT_EQ(show.loaded, k.expected) << k.name;
    // Holds for scripts that end in B as well, because Back finishes with a tick and its choice.
    EXPECT_FALSE(show.seq.StepBack()) << k.name;
  }
}

TEST(Sequencing, EffectSelectionEmptiedWhenOnePictureRepeats) {
  const struct {
    const char* name;
    int32_t n;
    int32_t order;
    bool intro;
    std::vector<int32_t> loaded;
    std::vector<bool> withTransition;
  } cases[] = {
      {"one item", 1, 0, false, {0, 0, 0}, {false, false, false}},
      {"one item with intro", 1, 1, true, {0, 0, 0}, {false, false, false}},
      {"two items", 2, 0, false, {0, 1, 0, 1}, {false, true, true, true}},
      {"intro and one item", 2, 0, true, {0, 1, 1, 1}, {false, true, false, false}},
      {"intro and one item, random", 2, 1, true, {0, 1, 1, 1}, {false, true, false, false}},
      {"intro and one item, shuffle", 2, 2, true, {0, 1, 1, 1}, {false, true, false, false}},
      {"intro and two items", 3, 0, true, {0, 1, 2, 1}, {false, true, true, true}},
  };
  for (const auto& k : cases) {
    // With one item left to choose from, random and shuffle have a single possible result, so five
    // different seeds must give the same lists.
    for (uint32_t seed = 1; seed <= 5; ++seed) {
      Show show({k.n, k.order, k.intro}, Seeded(seed));
      // One tick fewer than the expected loads, since the constructor makes the first.
      show.Run(std::string(k.loaded.size() - 1, 'T'));
      EXPECT_EQ(show.loaded, k.loaded) << k.name;
      EXPECT_EQ(show.withTransition, k.withTransition) << k.name;
    }
  }
}

// Cuts the loads into rounds of n and checks that each holds every item once and does not open
// with the item that closed the round before. A single item is left out because it cannot avoid
// repeating. With two items the rule forces strict alternation: after 0, 1 the next round must
// start with 0.
TEST(Sequencing, RandomOrderDealsPermutationsThatNeverRepeatAcrossDeals) {
  for (int32_t n : {2, 3, 5}) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      Show show({n, kOrderRandom, false}, Seeded(seed));
      // Together with the first load this makes 10 * n loads, ten full rounds. The slices below
      // rely on that: a length that is not a multiple of n would run past the end of loaded.
      show.Run(std::string(10 * n - 1, 'T'));
      for (size_t start = 0; start < show.loaded.size(); start += n) {
        std::vector<int32_t> deal(show.loaded.begin() + start, show.loaded.begin() + start + n);
        std::sort(deal.begin(), deal.end());
        std::vector<int32_t> all(n);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(deal, all) << "n " << n << " seed " << seed << " deal at " << start;
        if (start > 0) {
          EXPECT_NE(show.loaded[start], show.loaded[start - 1])
              << "n " << n << " seed " << seed << " deal at " << start;
        }
      }
    }
  }
}

TEST(Sequencing, ShuffleRepeatsOnePermutationForTheWholeRun) {
  for (int32_t n : {1, 2, 3, 6}) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      Show show({n, kOrderShuffle, false}, Seeded(seed));
      // A Back in the middle, with whole cycles on both sides, shows whether it disturbs the
      // cycle.
      show.Run(std::string(2 * n, 'T') + "B" + std::string(3 * n, 'T'));
      // picks starts after the first load, yet any n picks in a row from a repeating cycle must
      // hold n different items.
      const std::set<int32_t> first(show.picks.begin(), show.picks.begin() + n);
      EXPECT_EQ(first.size(), size_t(n)) << "n " << n << " seed " << seed;
      // No history: a Back just takes the next pick of the cycle.
      for (size_t i = n; i < show.picks.size(); ++i) {
        EXPECT_EQ(show.picks[i], show.picks[i - n]) << "n " << n << " seed " << seed << " at " << i;
      }
      // The start and 2 * n ticks fill indices 0 to 2 * n in both lists, so the Back's entry has
      // the same index in each. For n = 3 that is 7.
      const size_t back = 2 * n + 1;  // the load that follows the Back
      EXPECT_EQ(show.loaded[back], show.picks[back]) << "n " << n << " seed " << seed;
    }
  }
}

TEST(Sequencing, IntroIsShownOnceInEveryOrder) {
  for (int32_t order : {kOrderSequential, kOrderRandom, kOrderShuffle}) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      Show show({4, order, true}, Seeded(seed));
      // Mixes single and double Backs with ticks, so the intro could return either by going back
      // or by wrapping round.
      show.Run("TTBTTTBBTTTTTBTTTTTTTBT");
      EXPECT_EQ(show.loaded[0], 0);
      std::set<int32_t> later(show.loaded.begin() + 1, show.loaded.end());
      // Equality checks two things: item 0 does not come back, and none of the other three is left
      // out.
      EXPECT_EQ(later, (std::set<int32_t>{1, 2, 3})) << "order " << order << " seed " << seed;
      EXPECT_FALSE(show.effectsEmptied);
    }
  }
}

// Draws come from the script, then 0. Swapping position 0 with itself leaves
// the deck in order, so a deal of zeros ends with the largest index.
TEST(Sequencing, DealSwapsMoreThanThreeTimesTheItemCount) {
  // After picks 2, 1, 0 the second deal's tenth swap leaves 0 last, the item
  // just shown; one more swap is needed.
  std::vector<int32_t> endsOnShown(20, 0);
  endsOnShown.insert(endsOnShown.end(), {0, 2});
  endsOnShown.insert(endsOnShown.end(), 18, 0);
  endsOnShown.insert(endsOnShown.end(), {0, 2});
  const struct {
    const char* name;
    int32_t n;
    int32_t order;
    std::vector<int32_t> script;
    // Three items with no script: seven choices are made, one at the start and one after each of
    // the six loads. They use three deals of 20 draws, and the fourth deal has begun with four
    // swaps, giving 68.
    int draws;  // made by the start and five ticks
    std::vector<int32_t> expected;
  } cases[] = {
      // The random order makes the next deal's first swaps during the round
      // before, four a pick: the fourth deal has eight after the last pick.
      {"three deals of ten swaps", 3, kOrderRandom, {}, 3 * 2 * 10 + 2 * 4, {2, 1, 0, 2, 1, 0}},
      {"a deal ending on the shown item swaps on",
       3,
       kOrderRandom,
       endsOnShown,
       3 * 2 * 10 + 2 + 2 * 4,
       {2, 1, 0, 2, 1, 0}},
      {"shuffle deals once", 3, kOrderShuffle, {}, 2 * 10, {2, 0, 1, 2, 0, 1}},
      {"one item: one swap per deal", 1, kOrderRandom, {}, 7 * 2, {0, 0, 0, 0, 0, 0}},
      {"one item shuffled", 1, kOrderShuffle, {}, 2, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    size_t draws = 0;
    Show show({k.n, k.order, false}, [&](int32_t n) {
      // Both positions of a swap are drawn from the full item count, so the range must not shrink
      // as a deal goes on.
      EXPECT_EQ(n, k.n) << k.name;
      const int32_t v = draws < k.script.size() ? k.script[draws] : 0;
      ++draws;
      return v;
    });
    show.Run("TTTTT");
    EXPECT_EQ(show.loaded, k.expected) << k.name;
    // Pins down when swaps are made as well as their result: idle swaps leave the order alone but
    // still count here.
    EXPECT_EQ(draws, size_t(k.draws)) << k.name;
  }
}

// A positive duration is taken as it is for any of the extensions tried. A duration of -1 gives a
// whole day, 86400 seconds, for .SWF and .FLA in either case of letters, and nothing for .AVI;
// zero gives nothing even for Flash.
TEST(Sequencing, OwnDisplayTime) {
  const struct {
    int32_t duration;
    const char* extension;
    std::optional<int32_t> expected;
  } cases[] = {
      {12, ".JPG", 12},    {0, ".JPG", std::nullopt},  {-5, ".JPG", std::nullopt},
      {-1, ".swf", 86400}, {-1, ".FLA", 86400},        {0, ".SWF", std::nullopt},
      {30, ".SWF", 30},    {-1, ".AVI", std::nullopt},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(OwnDisplaySeconds(k.duration, k.extension), k.expected)
        << k.duration << " " << k.extension;
  }
}

std::vector<ItemRecord> Items(std::vector<std::pair<int32_t, std::string>> rows) {
  std::vector<ItemRecord> items;
  for (auto& [duration, ext] : rows) {
    ItemRecord r;
    r.durationSeconds = duration;
    r.extension = ext;
    items.push_back(r);
  }
  return items;
}

// The expected pair is the interval in milliseconds and whether the timer is on. The interval is
// filled in even when the timer stays off, as in the row with a running transition: 12 seconds
// give 12000, but not on.
TEST(Sequencing, SlideTickTimer) {
  const auto three = Items({{0, ".JPG"}, {12, ".JPG"}, {-1, ".SWF"}});
  const auto onePicture = Items({{0, ".JPG"}});
  const auto oneFlash = Items({{-1, ".SWF"}});
  // 3,000,000 seconds are 3,000,000,000 ms, above the int32_t limit of 2,147,483,647. The second
  // item is needed because a lone picture would switch the timer off.
  const auto huge = Items({{0, ".JPG"}, {3'000'000, ".JPG"}});
  const int32_t maxMs = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    SlideTimerInput in;
    TimerSetting expected;
  };
  const Case cases[] = {
      {"plain item takes Seconds", {.items = three, .shownItem = 0}, {5000, true}},
      {"own display time", {.items = three, .shownItem = 1}, {12000, true}},
      {"Flash with negative duration", {.items = three, .shownItem = 2}, {86'400'000, true}},
      {"shown item out of range", {.items = three, .shownItem = 3}, {5000, true}},
      {"nothing shown", {.items = three, .shownItem = -1, .seconds = 7}, {7000, true}},
      {"transition running: set, not on",
       {.items = three, .shownItem = 1, .transitionRunning = true},
       {12000, false}},
      {"preview", {.items = three, .previewMode = true}, {5000, false}},
      {"video playing", {.items = three, .videoPlaying = true}, {5000, false}},
      {"presentation paused",
       {.items = three, .exeMode = true, .presentationPlaying = false},
       {5000, false}},
      {"presentation playing", {.items = three, .exeMode = true}, {5000, true}},
      {"paused only matters in a presentation",
       {.items = three, .presentationPlaying = false},
       {5000, true}},
      {"one picture", {.items = onePicture}, {5000, false}},
      {"no items", {.items = {}}, {5000, false}},
      {"one Flash item stays on", {.items = oneFlash}, {86'400'000, true}},
      {"one Flash item even while a transition runs",
       {.items = oneFlash, .previewMode = true, .transitionRunning = true},
       {86'400'000, true}},
      {"display time too long for the timer saturates",
       {.items = huge, .shownItem = 1},
       {maxMs, true}},
  };
  for (const auto& k : cases) EXPECT_EQ(SlideTickTimer(k.in), k.expected) << k.name;
}

// Shows which condition wins at the start. No items or a playing video keep the timer off even
// with the desktop opening; after those, the opening gives 1 ms whatever the item count or a
// paused presentation would say; without it the results match the ordinary slide timer.
TEST(Sequencing, ShowStartTimer) {
  const auto three = Items({{0, ".JPG"}, {12, ".JPG"}, {-1, ".SWF"}});
  const auto onePicture = Items({{0, ".JPG"}});
  const auto oneFlash = Items({{-1, ".SWF"}});
  struct Case {
    const char* name;
    SlideTimerInput in;
    TimerSetting expected;
  };
  const Case cases[] = {
      {"plain first item", {.items = three, .shownItem = 0}, {5000, true}},
      {"own display time", {.items = three, .shownItem = 1}, {12000, true}},
      {"desktop opening: first item after 1 ms", {.items = three, .desktopStart = true}, {1, true}},
      {"desktop opening checks nothing else",
       {.items = onePicture, .exeMode = true, .presentationPlaying = false, .desktopStart = true},
       {1, true}},
      {"one picture", {.items = onePicture}, {5000, false}},
      {"one Flash item", {.items = oneFlash}, {86'400'000, true}},
      {"presentation paused",
       {.items = three, .exeMode = true, .presentationPlaying = false},
       {5000, false}},
      {"no items", {.items = {}, .desktopStart = true}, {5000, false}},
      {"video playing",
       {.items = three, .videoPlaying = true, .desktopStart = true},
       {5000, false}},
  };
  for (const auto& k : cases) EXPECT_EQ(ShowStartTimer(k.in), k.expected) << k.name;
}

}  // namespace
}  // namespace saver
