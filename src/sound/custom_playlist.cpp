/*
 * Keeps a list of paths as numbered values without storing a count: the first missing number is
 * the end. Load walks up to that gap for both public loaders, which differ only in whether empty
 * values are kept, and SaveCustomPlayList makes the gap.
 */
#include "sound/custom_playlist.h"

namespace saver {
namespace {

std::string ItemName(size_t i) { return "item" + std::to_string(i); }

std::vector<std::string> Load(SettingsStore& store, const std::string& title, bool keepEmpty) {
  std::vector<std::string> list;
  auto key = store.OpenKey(title, kPlayListSubkey, true);
  if (!key) return list;
  for (size_t i = 0; key->ValueExists(ItemName(i)); ++i) {
    // A value of another type reads as empty.
    std::string path = key->ReadString(ItemName(i)).value_or(std::string());
    // With item0 "a", item1 empty and item2 "b", the result has three entries when keepEmpty is
    // set and two otherwise.
    if (keepEmpty || !path.empty()) list.push_back(std::move(path));
  }
  return list;
}

}  // namespace

std::vector<std::string> LoadCustomPlayList(SettingsStore& store, const std::string& title) {
  return Load(store, title, false);
}

std::vector<std::string> LoadCustomPlayListNoWindow(SettingsStore& store,
                                                    const std::string& title) {
  return Load(store, title, true);
}

void SaveCustomPlayList(SettingsStore& store, const std::string& title,
                        const std::vector<std::string>& lines) {
  auto key = store.OpenKey(title, kPlayListSubkey, true);
  if (!key) return;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!key->WriteString(ItemName(i), lines[i])) return;
  // Two lines saved over five old ones write item0 and item1 and delete item2, so the next load
  // stops there. An empty list deletes item0 and loads as empty.
  if (key->ValueExists(ItemName(lines.size()))) key->DeleteValue(ItemName(lines.size()));
  key->Flush();
}

}  // namespace saver
