// Keeps the show's own changes of the whole screen from strobing: a viewer
// may see at most three flashes in any one second. Each change of item can
// hold a flash by itself (a fade through black between two light pictures,
// a new random background), so changes are kept half a second apart: any
// second then holds at most two changes and the tail of one before, which
// is two flashes. A change that comes too early waits; nothing is skipped.
#pragma once

#include <algorithm>
#include <cstdint>

namespace saver {

class FlashPacer {
 public:
  static constexpr int64_t kMinGapMs = 500;

  // How long a change due at nowMs must still wait (0: it may happen now).
  int64_t WaitBefore(int64_t nowMs) const {
    return changed_ ? std::max<int64_t>(0, last_ + kMinGapMs - nowMs) : 0;
  }
  // A change has just reached the screen.
  void Changed(int64_t nowMs) {
    last_ = nowMs;
    changed_ = true;
  }

 private:
  int64_t last_ = 0;
  bool changed_ = false;
};

}  // namespace saver
