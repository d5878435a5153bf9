#include "ui/stored_settings.h"

namespace saver {

bool ReduceMotion(int32_t motion, bool optionGiven, bool desktopReduces) {
  if (optionGiven || motion == kMotionAlwaysReduce) return true;
  if (motion == kMotionNeverReduce) return false;
  return desktopReduces;
}

StoredSettings StoredSettingsFrom(const PackageHeader& h, const std::string& effects,
                                  bool useCustomPlaylist, int32_t motion) {
  StoredSettings s;
  s.motion = motion;
  s.seconds = h.secondsPerItem;
  s.stretch = h.sizeMode;
  s.displayOrder = h.displayOrder;
  s.desktopStart = h.startOnDesktop;
  s.loop = h.loopMusic;
  s.mute = h.muteSounds;
  s.shuffleMelody = h.shuffleMusic;
  s.effect = effects;
  s.effectSpeed = h.effectSpeed;
  s.playOneRandom = h.playOneRandom;
  s.exitMouseMove = h.exitOnMouseMove;
  s.exitMouseButton = h.exitOnMouseButton;
  s.exitKeyboard = h.exitOnKeyboard;
  s.exitEsc = h.exitOnEscape;
  s.useCustomPlaylist = useCustomPlaylist;
  s.disableTwoMonitors = h.disableDualMonitor;
  return s;
}

namespace {

// One row per value, in order: how to read it into its target and how to
// take it from a StoredSettings for writing.
struct Slot {
  std::string_view name;
  int32_t PackageHeader::*integer = nullptr;
  bool PackageHeader::*flag = nullptr;
  int32_t StoredSettings::*storedInteger = nullptr;
  bool StoredSettings::*storedFlag = nullptr;
};

// "Effect", "UseCustomPlaylist" and "Motion" have no header field.
const Slot kSlots[] = {
    {"Seconds", &PackageHeader::secondsPerItem, nullptr, &StoredSettings::seconds},
    {"Stretch", &PackageHeader::sizeMode, nullptr, &StoredSettings::stretch},
    {"DisplayOrder", &PackageHeader::displayOrder, nullptr, &StoredSettings::displayOrder},
    {"DesktopStart", nullptr, &PackageHeader::startOnDesktop, nullptr,
     &StoredSettings::desktopStart},
    {"Loop", nullptr, &PackageHeader::loopMusic, nullptr, &StoredSettings::loop},
    {"Mute", nullptr, &PackageHeader::muteSounds, nullptr, &StoredSettings::mute},
    {"ShuffleMelody", nullptr, &PackageHeader::shuffleMusic, nullptr,
     &StoredSettings::shuffleMelody},
    {"Effect"},
    {"EffectSpeed", &PackageHeader::effectSpeed, nullptr, &StoredSettings::effectSpeed},
    {"PlayOneRandom", nullptr, &PackageHeader::playOneRandom, nullptr,
     &StoredSettings::playOneRandom},
    {"ExitMouseMove", nullptr, &PackageHeader::exitOnMouseMove, nullptr,
     &StoredSettings::exitMouseMove},
    {"ExitMouseButton", nullptr, &PackageHeader::exitOnMouseButton, nullptr,
     &StoredSettings::exitMouseButton},
    {"ExitKeyboard", nullptr, &PackageHeader::exitOnKeyboard, nullptr,
     &StoredSettings::exitKeyboard},
    {"ExitESC", nullptr, &PackageHeader::exitOnEscape, nullptr, &StoredSettings::exitEsc},
    {"UseCustomPlaylist", nullptr, nullptr, nullptr, &StoredSettings::useCustomPlaylist},
    {"DisableTwoMonitors", nullptr, &PackageHeader::disableDualMonitor, nullptr,
     &StoredSettings::disableTwoMonitors},
    {"Motion", nullptr, nullptr, &StoredSettings::motion},
};

}  // namespace

bool ReadStoredSettings(SettingsStore& store, const std::string& title, PackageHeader& h,
                        std::string& effects, bool& useCustomPlaylist, int32_t* motion) {
  auto key = store.OpenKey(title, {}, false);
  if (!key) return true;
  for (const Slot& slot : kSlots) {
    const std::string name(slot.name);
    if (!key->ValueExists(name)) continue;
    if (slot.name == "Effect") {
      auto v = key->ReadString(name);
      if (!v) return false;
      effects = *v;
      continue;
    }
    auto v = key->ReadInteger(name);
    if (!v) return false;
    if (slot.integer)
      h.*slot.integer = *v;
    else if (slot.name == "Motion") {
      if (motion) *motion = *v;
    } else if (slot.flag)
      h.*slot.flag = *v != 0;
    else
      useCustomPlaylist = *v != 0;
  }
  return true;
}

bool WriteStoredSettings(SettingsStore& store, const std::string& title, const StoredSettings& s) {
  auto key = store.OpenKey(title, {}, true);
  if (!key) return false;
  for (const Slot& slot : kSlots) {
    const std::string name(slot.name);
    bool ok;
    if (slot.name == "Effect")
      ok = key->WriteString(name, s.effect);
    else if (slot.storedInteger)
      ok = key->WriteInteger(name, s.*slot.storedInteger);
    else
      ok = key->WriteInteger(name, (s.*slot.storedFlag) ? 1 : 0);
    if (!ok) return false;
  }
  return key->Flush();
}

int32_t StretchCode(int32_t sizePart, bool randomPosition) {
  return sizePart + ((sizePart == 2 || sizePart == 4) && randomPosition ? 1 : 0);
}

}  // namespace saver
