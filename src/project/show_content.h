// A show as its author describes it: every field a manifest sets, with the
// files named by their full paths instead of read. This is what a project
// holds; the package content is made from it only when the show is built.
#pragma once

#include <string>
#include <vector>

#include "package/package_format.h"

namespace saver {

// An item, mask, sound or melody: its file, whether the package stores it
// packed, and its record. The record's entry location is the writer's and
// stays zero here.
template <typename Record>
struct ShowEntry {
  std::string file;
  bool packed = true;
  Record record;

  bool operator==(const ShowEntry&) const = default;
};
using ShowItem = ShowEntry<ItemRecord>;
using ShowMask = ShowEntry<MaskRecord>;
using ShowSound = ShowEntry<SoundRecord>;
using ShowMelody = ShowEntry<MelodyRecord>;

struct ShowContent {
  // The author's fields; counts and sizes stay zero (the writer's).
  PackageHeader header;
  PackageStrings strings;
  // The single-file sections; empty = none.
  std::string flashControl;
  std::string previewImage;
  std::string configBanner;
  std::string exitBanner;
  std::string logo;
  std::string background;
  std::vector<ShowItem> items;
  std::vector<ShowMask> masks;
  std::vector<ShowSound> sounds;
  std::vector<ShowMelody> melodies;
  // Made as a presentation (NAME.exe, played at once, ended only by Esc)
  // rather than a screensaver. Not in the package: the player goes by the
  // name of its file.
  bool presentation = false;

  bool operator==(const ShowContent&) const = default;
};

// One of the single-file sections, or one of the four entry lists.
using ShowFile = std::string ShowContent::*;
template <typename Record>
using ShowList = std::vector<ShowEntry<Record>> ShowContent::*;

}  // namespace saver
