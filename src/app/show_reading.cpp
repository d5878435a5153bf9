#include "app/show_reading.h"

#include "slideshow/item_kind.h"

#include "app/run_mode.h"
#include "package/extract.h"
#include "package/melody_list.h"
#include "package/translation.h"
#include "slideshow/background.h"
#include "sound/custom_playlist.h"
#include "ui/stored_settings.h"

namespace saver {

ShowReading ReadShow(const std::string& programFile, SettingsStore& settings, bool settingsOnly,
                     const RandomBelow& random, PreparedShow& show) {
  PackageReader reader;
  if (!reader.Open(programFile)) return ShowReading::CannotOpen;
  Package& package = show.package;
  PackageHeader& h = package.header;
  if (!reader.ReadHeader(h) || !reader.ReadStrings(h, package.strings)) return ShowReading::Damaged;
  BuildTranslationTable(package.strings.translationTable(), kTranslationSection);
  show.stringsRead = true;
  show.effects = package.strings.defaultEffects();
  if (!ReadStoredSettings(settings, package.strings.title(), h, show.effects,
                          show.useCustomPlaylist, &show.motion))
    return ShowReading::Damaged;
  show.settingsRead = true;
  if (settingsOnly) return ShowReading::Read;

  show.windowColour = ChooseStartBackground(h, random);
  GetScratchFolder();
  if (!reader.ReadItems(h, package.items) || !reader.ReadMasks(h, package.masks) ||
      !reader.ReadSounds(h, package.sounds))
    return ShowReading::Damaged;
  // A background picture that cannot be read fails the whole reading.
  show.backgroundPicture = LoadBackgroundPicture(programFile, package);
  if (h.backgroundPackedSize > 0 && show.backgroundPicture.isNull()) return ShowReading::Damaged;
  show.overlays.LoadLogo(package, programFile);
  if (!reader.ReadMelodies(h, package.melodies)) return ShowReading::Damaged;
  if (show.useCustomPlaylist)
    show.customPlaylist = LoadCustomPlayListNoWindow(settings, package.strings.title());
  AdjustMelodyList(package.melodies, h.melodyCount, show.useCustomPlaylist, show.customPlaylist,
                   h.playOneRandom, random);
  show.complete = true;
  return ShowReading::Read;
}

namespace {

std::optional<int32_t> OverrideValue(const HackOverrides& o, HackOption option) {
  switch (option) {
    case HackOption::Seconds: return o.seconds;
    case HackOption::EffectSpeed: return o.effectSpeed;
    case HackOption::Order: return o.displayOrder;
    case HackOption::Mute: return o.mute ? std::optional<int32_t>(1) : std::nullopt;
    case HackOption::None: break;
  }
  return std::nullopt;
}

}  // namespace

void ApplyHackOverrides(const HackOverrides& o, PackageHeader& h) {
  for (const StoredSetting& row : StoredSettingTable())
    if (const std::optional<int32_t> v = OverrideValue(o, row.hack)) SetHeaderValue(row, h, *v);
}

bool ShowHasFlash(const std::string& programFile) {
  Package p;
  if (ReadPackageFile(programFile, p, true) != ReadStatus::Ok) return false;
  if (p.header.flashControlSize > 0) return true;
  for (const ItemRecord& item : p.items)
    if (IsFlashItem(item.extension)) return true;
  return false;
}

}  // namespace saver
