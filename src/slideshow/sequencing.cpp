#include "slideshow/sequencing.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

#include "slideshow/item_kind.h"

namespace saver {

namespace {

constexpr int32_t kFlashWithoutEndSeconds = 86400;

bool IsKnownOrder(int32_t order) { return order >= kOrderSequential && order <= kOrderShuffle; }

// The timer takes an int; a stored display time too large for it saturates
// instead of wrapping round to a tiny or negative interval.
int32_t SecondsToMs(int64_t seconds) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(seconds * 1000, 0, std::numeric_limits<int32_t>::max()));
}

int32_t DisplayIntervalMs(const SlideTimerInput& in) {
  const int64_t n = static_cast<int64_t>(in.items.size());
  if (in.shownItem >= 0 && in.shownItem < n) {
    if (auto own = OwnDisplaySeconds(in.items[in.shownItem])) return SecondsToMs(*own);
  }
  return SecondsToMs(in.seconds);
}

bool OnlyItemIsFlash(const SlideTimerInput& in) {
  return in.items.size() == 1 && IsFlashItem(in.items[0].extension);
}

}  // namespace

ItemSequencer::ItemSequencer(SequenceSettings settings, RandomBelow random)
    : settings_(settings), random_(std::move(random)) {}

bool ItemSequencer::StartShow() {
  itemCounter_ = -1;
  if (settings_.firstItemIsIntro && settings_.itemCount > 0) {
    itemCounter_ = 0;
    return false;
  }
  return ChooseNextCounter();
}

bool ItemSequencer::ChooseNextCounter() {
  const int32_t n = settings_.itemCount;
  const int32_t shownBefore = itemCounter_;
  previousCounter_ = shownBefore;
  if (n > 0) {
    // Re-choose until past the intro item. An unknown order never moves the
    // counter, so re-choosing could not end: the same item simply stays, as
    // it does for such an order without an intro.
    do {
      ChooseOnce(shownBefore);
    } while (n > 1 && settings_.firstItemIsIntro && itemCounter_ <= 0 &&
             IsKnownOrder(settings_.displayOrder));
  }
  // With a single picture left to show, a transition would only replace the
  // picture by itself.
  const bool emptyEffects = n < 2 || (settings_.firstItemIsIntro && n <= 2 && shownBefore != 0);
  stepBack_ = false;
  return emptyEffects;
}

bool ItemSequencer::Back() {
  itemCounter_ = previousCounter_;
  stepBack_ = true;
  return ChooseNextCounter();
}

void ItemSequencer::ChooseOnce(int32_t shownBefore) {
  const int32_t n = settings_.itemCount;
  switch (settings_.displayOrder) {
    case kOrderSequential:
      if (stepBack_) {
        itemCounter_ = (itemCounter_ - 1) % n;  // keeps the dividend's sign
        if (itemCounter_ < 0) itemCounter_ = n - 1;
      } else {
        itemCounter_ = (itemCounter_ + 1) % n;
      }
      break;
    case kOrderRandom:
    case kOrderShuffle:
      if (itemDeck_.empty()) {
        Deal(shownBefore);
        shuffleNext_ = itemDeck_.size() - 1;
      }
      if (settings_.displayOrder == kOrderRandom) {
        itemCounter_ = itemDeck_.back();
        itemDeck_.pop_back();
        SwapAhead();
      } else {
        // The deck turned by one towards the front after every pick: its
        // last entry first, then the others from the front. Walking round it
        // costs the same for any number of items; turning it did not.
        itemCounter_ = itemDeck_[shuffleNext_];
        shuffleNext_ = (shuffleNext_ + 1) % itemDeck_.size();
      }
      break;
    default: break;
  }
}

void ItemSequencer::Deal(int32_t shownBefore) {
  const int32_t n = settings_.itemCount;
  if (nextDeck_.empty()) StartNextDeck();
  itemDeck_.swap(nextDeck_);
  nextDeck_.clear();
  int64_t swaps = nextSwaps_;
  nextSwaps_ = 0;
  // Keep swapping past 3n swaps until the deck's first pick differs from the
  // item on screen, so a new round never starts with a repeat.
  for (;;) {
    ++swaps;
    SwapTwo(itemDeck_);
    if (n < 2) break;
    if (swaps > 3 * int64_t{n} && itemDeck_.back() != shownBefore) break;
  }
}

void ItemSequencer::StartNextDeck() {
  nextDeck_.resize(size_t(settings_.itemCount));
  std::iota(nextDeck_.begin(), nextDeck_.end(), 0);
  nextSwaps_ = 0;
}

void ItemSequencer::SwapTwo(std::vector<int32_t>& deck) {
  const int32_t n = settings_.itemCount;
  const int32_t a = random_(n);
  const int32_t b = random_(n);
  std::swap(deck[size_t(a)], deck[size_t(b)]);
}

void ItemSequencer::SwapAhead() {
  const int32_t n = settings_.itemCount;
  if (n < 2 || itemDeck_.empty()) return;
  if (nextDeck_.empty()) StartNextDeck();
  for (int k = 0; k < kSwapsAheadPerPick && nextSwaps_ < 3 * int64_t{n}; ++k) {
    SwapTwo(nextDeck_);
    ++nextSwaps_;
  }
}

std::optional<int32_t> OwnDisplaySeconds(int32_t durationSeconds, std::string_view extension) {
  if (durationSeconds > 0) return durationSeconds;
  if (durationSeconds < 0 && IsFlashItem(extension)) return kFlashWithoutEndSeconds;
  return std::nullopt;
}

std::optional<int32_t> OwnDisplaySeconds(const ItemRecord& item) {
  return OwnDisplaySeconds(item.durationSeconds, item.extension);
}

TimerSetting SlideTickTimer(const SlideTimerInput& in) {
  const bool paused = in.exeMode && !in.presentationPlaying;
  bool enabled = !(in.items.size() <= 1 || in.previewMode || in.videoPlaying ||
                   in.transitionRunning || paused);
  // A single movie restarts when its time is up or when it ends.
  if (OnlyItemIsFlash(in)) enabled = true;
  return {DisplayIntervalMs(in), enabled};
}

TimerSetting ShowStartTimer(const SlideTimerInput& in) {
  if (in.items.empty() || in.videoPlaying) return {DisplayIntervalMs(in), false};
  // The desktop copy is on screen; the first item follows at once.
  if (in.desktopStart) return {1, true};
  bool enabled = true;
  if (in.items.size() == 1 && !OnlyItemIsFlash(in)) enabled = false;
  if (in.exeMode && !in.presentationPlaying) enabled = false;
  return {DisplayIntervalMs(in), enabled};
}

}  // namespace saver
