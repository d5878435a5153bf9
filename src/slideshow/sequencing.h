// Which item comes next and how long the slide timer waits for it. Pure
// logic: the main window owns the timer and the effect selection and applies
// what these routines decide.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/random.h"
#include "package/package_format.h"

namespace saver {

// Item order values of the DisplayOrder setting.
inline constexpr int32_t kOrderSequential = 0;
inline constexpr int32_t kOrderRandom = 1;   // a fresh permutation every round
inline constexpr int32_t kOrderShuffle = 2;  // one permutation, repeated for the whole run

struct SequenceSettings {
  int32_t itemCount = 0;
  int32_t displayOrder = kOrderSequential;
  bool firstItemIsIntro = false;
};

class ItemSequencer {
 public:
  ItemSequencer(SequenceSettings settings, RandomBelow random);

  // Steps 1 and 2 of starting the show: the intro item, or the first choice.
  // Returns true when the effect selection held in memory is to be emptied.
  [[nodiscard]] bool StartShow();

  // Moves ItemCounter to the next item by the current order. Returns true
  // when the in-memory effect selection is to be emptied: the show has
  // degenerated to one picture replacing itself.
  [[nodiscard]] bool ChooseNextCounter();

  // The presentation bar's Back: re-choose from the item loaded last, one
  // step backwards in sequential order (other orders just take the next pick).
  [[nodiscard]] bool Back();

  int32_t ItemCounter() const { return itemCounter_; }
  int32_t PreviousCounter() const { return previousCounter_; }
  bool StepBack() const { return stepBack_; }
  const SequenceSettings& settings() const { return settings_; }

 private:
  void ChooseOnce(int32_t shownBefore);
  void Deal(int32_t shownBefore);
  // The random order deals its next round a few swaps per pick during the
  // round before, so that no single change pays for swapping every item:
  // the deal's first 3n swaps, which can never end it, are made ahead in
  // their order, two uniform draws each as before; the deal makes the rest.
  static constexpr int kSwapsAheadPerPick = 4;
  void SwapAhead();
  void StartNextDeck();
  void SwapTwo(std::vector<int32_t>& deck);

  SequenceSettings settings_;
  RandomBelow random_;
  int32_t itemCounter_ = -1;
  int32_t previousCounter_ = -1;
  bool stepBack_ = false;
  std::vector<int32_t> itemDeck_;
  size_t shuffleNext_ = 0;         // the shuffle order's next pick in itemDeck_
  std::vector<int32_t> nextDeck_;  // the random order's next round, swapped so far
  int64_t nextSwaps_ = 0;
};

// An item's own display time in seconds, or nothing when the Seconds setting
// applies. A Flash movie with a negative duration plays for a day (in effect
// until it stops by itself).
std::optional<int32_t> OwnDisplaySeconds(int32_t durationSeconds, std::string_view extension);
std::optional<int32_t> OwnDisplaySeconds(const ItemRecord& item);

struct TimerSetting {
  int32_t intervalMs = 0;
  bool enabled = false;
  bool operator==(const TimerSetting&) const = default;
};

struct SlideTimerInput {
  std::span<const ItemRecord> items;  // all item records; n is their count
  int32_t shownItem = 0;
  int32_t seconds = 5;  // the Seconds setting
  bool previewMode = false;
  bool exeMode = false;
  bool presentationPlaying = true;
  bool videoPlaying = false;
  bool transitionRunning = false;
  bool desktopStart = false;  // read only at the start of the show
};

// The slide tick's timer after the item is loaded and the next one chosen.
// While a transition runs the interval is set but the timer stays off; the
// end of the transition enables it.
TimerSetting SlideTickTimer(const SlideTimerInput& in);

// The timer at the start of the show, after the first load (and choice).
// When it stays off for want of items or for a video, intervalMs is just the
// item's display time; the window need not set it.
TimerSetting ShowStartTimer(const SlideTimerInput& in);

}  // namespace saver
