// The stored values of a screensaver, read over the package defaults on
// every start and written back when the configuration panel closes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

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

// One member per row of StoredSettingTable.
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

// How the configuration panel shows a stored value.
enum class PanelControl {
  Check,            // a check box, checked for a nonzero value
  OwnChoice,        // a radio button checked for a nonzero value; its partner shows zero
  Number,           // a spin box or a slider offering the row's range
  Choice,           // a drop-down list by index; a value outside the range shows as the first
  Order,            // a TGroupBox of radio buttons, one per code in order, keeping the code in Tag
  SizeAndPosition,  // the "Stretch" code over the size group and the position group
  EffectList,       // one check per effect, as the selection string
};

// The option of a daemon's settings dialog that overrides a stored value for
// one hack-mode run ("-seconds", "-effect-speed", "-order", "-mute"). The run's
// "-reduce-motion" replaces no stored value: ReduceMotion weighs it beside
// "Motion".
enum class HackOption { None, Seconds, EffectSpeed, Order, Mute };

// One stored value: everything that reads, writes, shows or overrides it
// goes through its row.
struct StoredSetting {
  std::string_view name;  // the value's name in the store
  // Its member; the string is stored as a string, the others as integers
  // (flags as 0 or 1, any nonzero reading as set).
  std::variant<int32_t StoredSettings::*, bool StoredSettings::*, std::string StoredSettings::*>
      member;
  // The package header field it is read over, which is also its default.
  // None: the caller holds the default ("Effect": the package's selection
  // string; "UseCustomPlaylist": off; "Motion": following the desktop).
  std::variant<std::monostate, int32_t PackageHeader::*, bool PackageHeader::*> header;
  // What the panel offers. Reading keeps any stored integer as it is.
  int32_t low = 0, high = 1;
  PanelControl shown = PanelControl::Check;
  std::string_view control;  // the panel control's object name
  HackOption hack = HackOption::None;
};

// Every stored value, in the order they are read and written.
std::span<const StoredSetting> StoredSettingTable();

// An integer row's value in `s` as the store holds it, and the reverse.
int32_t StoredInteger(const StoredSetting& row, const StoredSettings& s);
void SetStoredInteger(const StoredSetting& row, StoredSettings& s, int32_t value);
// The string row's value.
const std::string& StoredText(const StoredSetting& row, const StoredSettings& s);
// Puts a stored integer into the row's header field; false when it has none.
bool SetHeaderValue(const StoredSetting& row, PackageHeader& h, int32_t value);

// The values as the header copy and the three targets outside it hold them.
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
