// Reading a show from its file before the first item: the package, the
// stored settings merged into its header, and what is drawn on every item.
// Window-free; the window takes the result as a whole.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "base/random.h"
#include "package/package_reader.h"
#include "platform/settings_store.h"
#include "slideshow/overlays.h"

namespace saver {

struct HackOverrides;

struct PreparedShow {
  Package package;      // the header doubles as the live settings
  std::string effects;  // the Effect setting
  bool useCustomPlaylist = false;
  int32_t motion = 0;  // the Motion setting
  std::vector<std::string> customPlaylist;
  // The colour the window opens with and the package's background picture.
  uint32_t windowColour = 0;
  QImage backgroundPicture;
  Overlays overlays;  // the logo

  // How far the reading got: the strings (and so the translation), the
  // stored settings, and with a full reading everything else.
  bool stringsRead = false;
  bool settingsRead = false;
  bool complete = false;
};

enum class ShowReading { Read, CannotOpen, Damaged };

// Reads the show of programFile. settingsOnly stops after the settings (the
// configuration panel). The caption translation is built as soon as the
// strings are in; the music list is the one in effect (the user's own list
// or the package's, cut to one track when asked). On Damaged, `show` holds
// what was read before the failure.
// The package has a Flash section or a Flash item (false when it cannot be read).
bool ShowHasFlash(const std::string& programFile);

ShowReading ReadShow(const std::string& programFile, SettingsStore& settings, bool settingsOnly,
                     const RandomBelow& random, PreparedShow& show);

// A daemon's options for one run, over the stored values in the header.
void ApplyHackOverrides(const HackOverrides& o, PackageHeader& h);

}  // namespace saver
