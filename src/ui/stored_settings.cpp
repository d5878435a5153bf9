/*
 * Carries a screensaver's settings between the package header, a StoredSettings value and a key of
 * the settings store. One constant table ties a store name to a pointer to member and, where there
 * is one, to a header field, and the loops over it do the copying. Reading seeds a StoredSettings
 * from the header, lays the stored values over it and copies the result back; writing goes
 * straight from StoredSettings to the key. Nothing is remembered between calls.
 */
#include "ui/stored_settings.h"

namespace saver {

// The option beats even a stored kMotionNeverReduce: motion 2 gives true with the option and false
// without it, whatever the desktop says.
bool ReduceMotion(int32_t motion, bool optionGiven, bool desktopReduces) {
  if (optionGiven || motion == kMotionAlwaysReduce) return true;
  if (motion == kMotionNeverReduce) return false;
  return desktopReduces;
}

namespace {

using S = StoredSettings;
using H = PackageHeader;
using P = PanelControl;

// The panel offers 1 to 60 seconds and speeds 1 to 10; the order and size
// codes and the motion choices are those of their radio buttons and list.
const StoredSetting kTable[] = {
    {"Seconds", &S::seconds, &H::secondsPerItem, 1, 60, P::Number, "edSeconds",
     HackOption::Seconds},
    {"Stretch", &S::stretch, &H::sizeMode, 0, 5, P::SizeAndPosition, "gbSize"},
    {"DisplayOrder", &S::displayOrder, &H::displayOrder, 0, 2, P::Order, "gbOrder",
     HackOption::Order},
    {"DesktopStart", &S::desktopStart, &H::startOnDesktop, 0, 1, P::Check, "cbDesktop"},
    {"Loop", &S::loop, &H::loopMusic, 0, 1, P::Check, "cbLoop"},
    {"Mute", &S::mute, &H::muteSounds, 0, 1, P::Check, "cbMute", HackOption::Mute},
    {"ShuffleMelody", &S::shuffleMelody, &H::shuffleMusic, 0, 1, P::Check, "cbShuffle"},
    {"Effect", &S::effect, {}, 0, 0, P::EffectList, "lbEffects"},
    {"EffectSpeed", &S::effectSpeed, &H::effectSpeed, 1, 10, P::Number, "tbEffectSpeed",
     HackOption::EffectSpeed},
    {"PlayOneRandom", &S::playOneRandom, &H::playOneRandom, 0, 1, P::Check, "cbPlayOneRandom"},
    {"ExitMouseMove", &S::exitMouseMove, &H::exitOnMouseMove, 0, 1, P::Check, "cbExitMouseMove"},
    {"ExitMouseButton", &S::exitMouseButton, &H::exitOnMouseButton, 0, 1, P::Check,
     "cbExitMouseButton"},
    {"ExitKeyboard", &S::exitKeyboard, &H::exitOnKeyboard, 0, 1, P::Check, "cbExitKeyboard"},
    {"ExitESC", &S::exitEsc, &H::exitOnEscape, 0, 1, P::Check, "cbExitEscape"},
    {"UseCustomPlaylist", &S::useCustomPlaylist, {}, 0, 1, P::OwnChoice, "rbPlayMyOwn"},
    {"DisableTwoMonitors", &S::disableTwoMonitors, &H::disableDualMonitor, 0, 1, P::Check,
     "cbDisableDualMonitor"},
    {"Motion", &S::motion, {}, kMotionFollowDesktop, kMotionNeverReduce, P::Choice, "cmbMotion"},
};

// get_if yields a pointer to the stored pointer to member, so h.**field first fetches that pointer
// and then applies it to h. A row without a header field gives 0.
int32_t HeaderValue(const StoredSetting& row, const PackageHeader& h) {
  if (const auto* field = std::get_if<int32_t H::*>(&row.header)) return h.**field;
  if (const auto* flag = std::get_if<bool H::*>(&row.header)) return h.**flag ? 1 : 0;
  return 0;
}

}  // namespace

std::span<const StoredSetting> StoredSettingTable() { return kTable; }

// A string row also gives 0 here, so callers that need its value must go through StoredText.
int32_t StoredInteger(const StoredSetting& row, const StoredSettings& s) {
  if (const auto* field = std::get_if<int32_t S::*>(&row.member)) return s.**field;
  if (const auto* flag = std::get_if<bool S::*>(&row.member)) return s.**flag ? 1 : 0;
  return 0;
}

// A flag keeps no more than zero or nonzero: a stored 5 becomes true and is written back as 1. A
// string row is left untouched.
void SetStoredInteger(const StoredSetting& row, StoredSettings& s, int32_t value) {
  if (const auto* field = std::get_if<int32_t S::*>(&row.member)) s.** field = value;
  if (const auto* flag = std::get_if<bool S::*>(&row.member)) s.** flag = value != 0;
}

// The row must hold the string member; std::get throws std::bad_variant_access for another kind,
// so WriteStoredSettings tests the kind first.
const std::string& StoredText(const StoredSetting& row, const StoredSettings& s) {
  return s.*std::get<std::string S::*>(row.member);
}

bool SetHeaderValue(const StoredSetting& row, PackageHeader& h, int32_t value) {
  if (const auto* field = std::get_if<int32_t H::*>(&row.header)) {
    h.** field = value;
    return true;
  }
  if (const auto* flag = std::get_if<bool H::*>(&row.header)) {
    h.** flag = value != 0;
    return true;
  }
  return false;
}

StoredSettings StoredSettingsFrom(const PackageHeader& h, const std::string& effects,
                                  bool useCustomPlaylist, int32_t motion) {
  StoredSettings s;
  // Rows without a header field are filled from the arguments below. A new row of that kind needs
  // its own assignment there, or its member keeps the struct's default.
  for (const StoredSetting& row : kTable)
    if (!std::holds_alternative<std::monostate>(row.header))
      SetStoredInteger(row, s, HeaderValue(row, h));
  s.effect = effects;
  s.useCustomPlaylist = useCustomPlaylist;
  s.motion = motion;
  return s;
}

bool ReadStoredSettings(SettingsStore& store, const std::string& title, PackageHeader& h,
                        std::string& effects, bool& useCustomPlaylist, int32_t* motion) {
  auto key = store.OpenKey(title, {}, false);
  if (!key) return true;
  // Seeding with the current values lets the copy back at the end cover the whole table: a value
  // missing from the store returns just as it came.
  StoredSettings s = StoredSettingsFrom(h, effects, useCustomPlaylist,
                                        motion ? *motion : kMotionFollowDesktop);
  bool ok = true;
  for (const StoredSetting& row : kTable) {
    const std::string name(row.name);
    if (!key->ValueExists(name)) continue;
    if (const auto* text = std::get_if<std::string S::*>(&row.member)) {
      auto v = key->ReadString(name);
      if (!(ok = v.has_value())) break;
      s.** text = *v;
    } else {
      auto v = key->ReadInteger(name);
      // The break comes before the assignment, so the failing row keeps its default. If
      // "EffectSpeed" fails, "Seconds" to "Effect" are taken from the store and the later rows are
      // not read.
      if (!(ok = v.has_value())) break;
      SetStoredInteger(row, s, *v);
    }
  }
  // What was read stays, a failure or not; the rest is written back unchanged.
  for (const StoredSetting& row : kTable) SetHeaderValue(row, h, StoredInteger(row, s));
  effects = s.effect;
  useCustomPlaylist = s.useCustomPlaylist;
  if (motion) *motion = s.motion;
  return ok;
}

bool WriteStoredSettings(SettingsStore& store, const std::string& title, const StoredSettings& s) {
  auto key = store.OpenKey(title, {}, true);
  if (!key) return false;
  for (const StoredSetting& row : kTable) {
    const std::string name(row.name);
    const bool ok = std::holds_alternative<std::string S::*>(row.member)
                        ? key->WriteString(name, StoredText(row, s))
                        : key->WriteInteger(name, StoredInteger(row, s));
    // Rows before the failing one have already been handed to the key, and Flush is not reached.
    if (!ok) return false;
  }
  return key->Flush();
}

int32_t StretchCode(int32_t sizePart, bool randomPosition) {
  // 2 becomes 3 and 4 becomes 5, but 1 stays 1: adding to it would give 2, the code for natural
  // size.
  return sizePart + ((sizePart == 2 || sizePart == 4) && randomPosition ? 1 : 0);
}

}  // namespace saver
