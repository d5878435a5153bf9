/*
 * Turns a package file into a PreparedShow, in an order where later steps build on earlier ones.
 * Header and strings come first, then the stored settings, looked up by the package's title, go
 * into the header, and after that come items, masks, sounds, pictures and melodies. A failed step
 * leaves through Refused, and the flags in the result tell how far the reading got.
 * ApplyHackOverrides can afterwards write one run's options over that header, and ShowHasFlash
 * does a separate reading of its own.
 */
#include "app/show_reading.h"

#include "slideshow/item_kind.h"

#include "app/run_mode.h"
#include "base/log_categories.h"
#include "package/melody_list.h"
#include "package/translation.h"
#include "platform/scratch_folder.h"
#include "slideshow/background.h"
#include "sound/custom_playlist.h"
#include "ui/stored_settings.h"

namespace saver {

namespace {

// The reason goes to the log; the caller shows its own text.
ShowReading Refused(const std::string& programFile, const Failure& failure) {
  qCInfo(lcPackage, "%s: %s", programFile.c_str(), failure.message.c_str());
  // Just the file that cannot be opened is told apart; every other kind of failure counts as
  // Damaged.
  return failure.kind == Failure::Kind::CannotOpen ? ShowReading::CannotOpen : ShowReading::Damaged;
}

}  // namespace

ShowReading ReadShow(const std::string& programFile, SettingsStore& settings, bool settingsOnly,
                     const RandomBelow& random, PreparedShow& show) {
  PackageReader reader;
  if (auto r = reader.Open(programFile); !r) return Refused(programFile, r.failure());
  Package& package = show.package;
  PackageHeader& h = package.header;
  if (auto r = reader.ReadHeader(h); !r) return Refused(programFile, r.failure());
  if (auto r = reader.ReadStrings(h, package.strings); !r) return Refused(programFile, r.failure());
  BuildTranslationTable(package.strings.translationTable(), kTranslationSection);
  show.stringsRead = true;
  // The package's defaults go in first, and ReadStoredSettings then works on this same string and
  // on the header.
  show.effects = package.strings.defaultEffects();
  if (!ReadStoredSettings(settings, package.strings.title(), h, show.effects,
                          show.useCustomPlaylist, &show.motion))
    return Refused(programFile, Damaged("stored settings cannot be read"));
  show.settingsRead = true;
  if (settingsOnly) return ShowReading::Read;

  show.windowColour = ChooseStartBackground(h, random);
  GetScratchFolder();
  if (auto r = reader.ReadItems(h, package.items); !r) return Refused(programFile, r.failure());
  if (auto r = reader.ReadMasks(h, package.masks); !r) return Refused(programFile, r.failure());
  if (auto r = reader.ReadSounds(h, package.sounds); !r) return Refused(programFile, r.failure());
  // A background picture that cannot be read fails the whole reading.
  show.backgroundPicture = LoadBackgroundPicture(programFile, package);
  // A null picture is normal for a package without one, so it counts as damage only when the
  // header gives a packed size above 0.
  if (h.backgroundPackedSize > 0 && show.backgroundPicture.isNull())
    return Refused(programFile, Damaged("background picture cannot be unpacked or decoded"));
  show.overlays.LoadLogo(package, programFile);
  if (auto r = reader.ReadMelodies(h, package.melodies); !r)
    return Refused(programFile, r.failure());
  if (show.useCustomPlaylist)
    show.customPlaylist = LoadCustomPlayListNoWindow(settings, package.strings.title());
  AdjustMelodyList(package.melodies, h.melodyCount, show.useCustomPlaylist, show.customPlaylist,
                   h.playOneRandom, random);
  show.complete = true;
  return ShowReading::Read;
}

namespace {

// An option that was not given yields nullopt, and the stored value survives. Mute works in one
// direction: it can write 1, but its absence writes nothing, so a show stored as muted stays
// muted.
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
  if (!ReadPackageFile(programFile, p, true)) return false;
  if (p.header.flashControlSize > 0) return true;
  for (const ItemRecord& item : p.items)
    if (IsFlashItem(item.extension)) return true;
  return false;
}

}  // namespace saver
