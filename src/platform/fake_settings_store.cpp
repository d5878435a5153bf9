// Settings in memory for the tests.
#include "platform/fake_settings_store.h"

namespace saver {
namespace {

// Keeps settings in memory, so that a test can look at the values and at a log of the changes.
// OpenKey hands out light handles that hold no values: each call looks the title and subkey up in
// the store again, so two handles on the same pair see each other's writes at once. The store must
// outlive its handles.
class FakeKey : public SettingsKey {
 public:
  FakeKey(FakeSettingsStore& store, std::string title, std::string subkey)
      : store_(store), title_(std::move(title)), subkey_(std::move(subkey)) {}

  bool ValueExists(const std::string& name) const override { return Values().count(name) > 0; }

  std::optional<int32_t> ReadInteger(const std::string& name) const override {
    auto it = Values().find(name);
    // A value of the other type reads as none, though ValueExists still reports it.
    if (it == Values().end() || !std::holds_alternative<int32_t>(it->second)) return std::nullopt;
    return std::get<int32_t>(it->second);
  }

  std::optional<std::string> ReadString(const std::string& name) const override {
    auto it = Values().find(name);
    if (it == Values().end() || !std::holds_alternative<std::string>(it->second))
      return std::nullopt;
    return std::get<std::string>(it->second);
  }

  bool WriteInteger(const std::string& name, int32_t value) override { return Write(name, value); }
  bool WriteString(const std::string& name, const std::string& value) override {
    return Write(name, value);
  }

  void DeleteValue(const std::string& name) override {
    // Logged even when no such value exists, and also while failWrites is set.
    store_.log.push_back(Where(name) + " deleted");
    Values().erase(name);
  }

  bool Flush() override { return !store_.failWrites; }

 private:
  FakeSettingsStore::Values& Values() const { return store_.keys[{title_, subkey_}]; }
  std::string Where(const std::string& name) const {
    // Title "A", subkey "B" and name "C" give "A\B:C"; without a subkey, "A:C".
    return title_ + (subkey_.empty() ? "" : "\\" + subkey_) + ":" + name;
  }
  bool Write(const std::string& name, FakeSettingsStore::Value v) {
    // A refused write leaves neither a log entry nor a changed value.
    if (store_.failWrites) return false;
    store_.log.push_back(Where(name));
    Values()[name] = std::move(v);
    return true;
  }

  FakeSettingsStore& store_;
  std::string title_, subkey_;
};

}  // namespace

std::unique_ptr<SettingsKey> FakeSettingsStore::OpenKey(const std::string& title,
                                                        const std::string& subkey, bool create) {
  if (!create && !keys.count({title, subkey})) return nullptr;
  if (create && failOpenCreate) return nullptr;
  // The subscript alone adds an empty entry, so a later open without `create` finds the key.
  keys[{title, subkey}];
  return std::make_unique<FakeKey>(*this, title, subkey);
}

}  // namespace saver
