// The user's own playlist as stored: string values "item0", "item1", ... in
// the "PlayList" subkey of the screensaver's key, ending at the first
// missing number.
#pragma once

#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace saver {

inline constexpr const char* kPlayListSubkey = "PlayList";

// For the editor: empty values are left out.
std::vector<std::string> LoadCustomPlayList(SettingsStore& store, const std::string& title);
// For playback: an empty value stays as an empty entry.
std::vector<std::string> LoadCustomPlayListNoWindow(SettingsStore& store, const std::string& title);
// Writes item0 .. item(n-1) and deletes item(n); higher numbers stay (they
// are never read). A key that cannot be opened writes nothing.
void SaveCustomPlayList(SettingsStore& store, const std::string& title,
                        const std::vector<std::string>& lines);

}  // namespace saver
