// The stored settings as they come back from the settings store: any of the
// sixteen names (and others), each stored as an integer or a string of any
// value, read over the package defaults, then handed to what uses them:
// the effect drawn and run at the stored speed, the item order, the slide
// timer and the size mode.
//
// Input: records of [name index][type][value], an integer as 4 bytes, a
// string as a length byte and its bytes.
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/fake_settings_store.h"
#include "slideshow/placement.h"
#include "slideshow/sequencing.h"
#include "support/recording_target.h"
#include "trans/effect_list.h"
#include "trans/transition.h"
#include "ui/stored_settings.h"

using namespace saver;

namespace {

const char* const kNames[] = {
    "Seconds",      "Stretch",       "DisplayOrder",      "DesktopStart",
    "Loop",         "Mute",          "ShuffleMelody",     "Effect",
    "EffectSpeed",  "PlayOneRandom", "ExitMouseMove",     "ExitMouseButton",
    "ExitKeyboard", "ExitESC",       "UseCustomPlaylist", "DisableTwoMonitors",
    "Unknown",      "Motion"};
constexpr int kNameCount = int(std::size(kNames));
const char* const kTitle = "Fuzz Show";

bool Inside(const IntRect& r, int w, int h) {
  return r.empty() || (r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader in(data, size);
  FakeSettingsStore store;
  FakeSettingsStore::Values& values = store.Key(kTitle);
  while (!in.empty()) {
    const std::string name = kNames[in.U8() % kNameCount];
    if (in.U8() & 1)
      values[name] = std::string(in.Bytes(in.U8()));
    else
      values[name] = in.I32();
  }

  PackageHeader h;
  h.secondsPerItem = 5;
  h.effectSpeed = 4;
  std::string effects(1, char(1));
  bool useCustomPlaylist = false;
  int32_t motion = kMotionFollowDesktop;
  if (!ReadStoredSettings(store, kTitle, h, effects, useCustomPlaylist, &motion)) return 0;
  const StoredSettings s = StoredSettingsFrom(h, effects, useCustomPlaylist, motion);
  if (s.effect != effects || s.seconds != h.secondsPerItem || s.motion != motion) std::abort();
  // Any stored Motion value decides; the option always reduces.
  if (!ReduceMotion(motion, true, false)) std::abort();

  // The effect drawn from the selection, run at the stored speed on a small
  // picture: every paint stays inside it, and it ends within its frames.
  fuzz::CountingRandom random;
  if (SelectionFromString(effects).size() != size_t(kEffectCount)) std::abort();
  const int32_t effect = RandomEffect(effects, std::ref(random));
  constexpr int kW = 40, kH = 30;
  static const QImage newPicture = [] {
    QImage i(kW, kH, QImage::Format_RGB32);
    i.fill(Qt::white);
    return i;
  }();
  static const QImage oldPicture = [] {
    QImage i(kW, kH, QImage::Format_RGB32);
    i.fill(Qt::black);
    return i;
  }();
  const int32_t frames = FrameCountFor(kW, h.effectSpeed);
  if (frames < 1) std::abort();
  test::RecordingTarget target(newPicture, oldPicture, frames);
  DispatchEffect(EffectFamilies(), target, effect);
  // Some families step by block or line rather than by the frame count.
  if (target.frames > frames + kW * kH) std::abort();
  for (const auto& c : target.calls)
    if (!Inside(c.target, kW, kH) || !Inside(c.source, kW, kH)) std::abort();

  // The item order over a few items stays among them; an order of no known
  // kind never moves from "nothing chosen" (-1).
  const bool knownOrder = h.displayOrder >= kOrderSequential && h.displayOrder <= kOrderShuffle;
  for (int32_t count : {1, 3}) {
    for (bool intro : {false, true}) {
      ItemSequencer seq(SequenceSettings{count, h.displayOrder, intro}, std::ref(random));
      static_cast<void>(seq.StartShow());
      for (int step = 0; step < 4; ++step) {
        static_cast<void>(seq.ChooseNextCounter());
        const int32_t k = seq.ItemCounter();
        if (k >= count || k < (knownOrder ? 0 : -1)) std::abort();
      }
    }
  }
  // The slide timer never gets a negative interval.
  std::vector<ItemRecord> items(2);
  SlideTimerInput timer;
  timer.items = items;
  timer.seconds = h.secondsPerItem;
  timer.desktopStart = h.startOnDesktop;
  if (SlideTickTimer(timer).intervalMs < 0 || ShowStartTimer(timer).intervalMs < 0) std::abort();
  // The stored size mode places a picture somewhere inside or around the frame.
  static_cast<void>(
      PlacePicture(EffectiveSizeMode(-1, h.sizeMode), 640, 480, 800, 600, std::ref(random)));
  return 0;
}
