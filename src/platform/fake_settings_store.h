// An in-memory settings store for tests: typed values, a log of every write
// and delete in order, and switches to make writing fail.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/settings_store.h"

namespace saver {

class FakeSettingsStore : public SettingsStore {
 public:
  using Value = std::variant<int32_t, std::string>;
  using Values = std::map<std::string, Value>;

  std::unique_ptr<SettingsKey> OpenKey(const std::string& title, const std::string& subkey,
                                       bool create) override;

  // keys[{title, subkey}]; a key exists once it is in the map.
  std::map<std::pair<std::string, std::string>, Values> keys;
  // "title\subkey:name" for every write and delete, in order.
  std::vector<std::string> log;
  bool failOpenCreate = false;
  bool failWrites = false;

  Values& Key(const std::string& title, const std::string& subkey = {}) {
    return keys[{title, subkey}];
  }
};

}  // namespace saver
