// The stored values of a screensaver, read over the package defaults on
// every start and written back when the configuration panel closes.
#pragma once

#include <cstdint>
#include <string>

#include "package/package_format.h"
#include "platform/settings_store.h"

namespace saver {

// "Motion": whether the show's transitions are calmed. Settings written
// before it existed have no value, which reads as following the desktop.
inline constexpr int32_t kMotionFollowDesktop = 0;
inline constexpr int32_t kMotionAlwaysReduce = 1;
inline constexpr int32_t kMotionNeverReduce = 2;

// Whether the show reduces motion: the run's option first, then the stored
// choice; following the desktop (or an unknown stored value) takes its answer.
bool ReduceMotion(int32_t motion, bool optionGiven, bool desktopReduces);

struct StoredSettings {
  int32_t seconds = 0;
  int32_t stretch = 0;
  int32_t displayOrder = 0;
  bool desktopStart = false;
  bool loop = false;
  bool mute = false;
  bool shuffleMelody = false;
  std::string effect;  // selection string, one character per effect number
  int32_t effectSpeed = 0;
  bool playOneRandom = false;
  bool exitMouseMove = false;
  bool exitMouseButton = false;
  bool exitKeyboard = false;
  bool exitEsc = false;
  bool useCustomPlaylist = false;
  bool disableTwoMonitors = false;
  int32_t motion = kMotionFollowDesktop;

  bool operator==(const StoredSettings&) const = default;
};

// The values as the header copy and the two extra targets hold them.
StoredSettings StoredSettingsFrom(const PackageHeader& h, const std::string& effects,
                                  bool useCustomPlaylist, int32_t motion = kMotionFollowDesktop);

// Reads every stored value that exists, in order, into the header copy,
// `effects` ("Effect"), `useCustomPlaylist` and, when given, `motion`. No
// key: all defaults stay. False at the first value stored as another type
// (nothing read is undone).
bool ReadStoredSettings(SettingsStore& store, const std::string& title, PackageHeader& h,
                        std::string& effects, bool& useCustomPlaylist, int32_t* motion = nullptr);

// Writes every value in order into the key, creating it. False when
// the key cannot be made or a value cannot be written; writing stops there.
bool WriteStoredSettings(SettingsStore& store, const std::string& title, const StoredSettings& s);

// The "Stretch" code: size part 0 resize, 1 stretch, 2 natural, 4 shrink
// when too big; plus 1 for a random position, which counts only for 2 and 4.
int32_t StretchCode(int32_t sizePart, bool randomPosition);

}  // namespace saver
