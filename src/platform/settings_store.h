// The per-screensaver settings store: a key named after the package title
// ("Software\Quillmoor\" + title) with typed values, and its subkeys.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace saver {

class SettingsKey {
 public:
  virtual ~SettingsKey() = default;
  virtual bool ValueExists(const std::string& name) const = 0;
  // nullopt when the value is missing or is stored as another type.
  virtual std::optional<int32_t> ReadInteger(const std::string& name) const = 0;
  virtual std::optional<std::string> ReadString(const std::string& name) const = 0;
  // False when the value cannot be written.
  virtual bool WriteInteger(const std::string& name, int32_t value) = 0;
  virtual bool WriteString(const std::string& name, const std::string& value) = 0;
  virtual void DeleteValue(const std::string& name) = 0;
  // Makes the writes lasting; false when they could not be stored.
  virtual bool Flush() = 0;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The screensaver's key (subkey empty) or one of its subkeys. Without
  // create, nullptr when it does not exist; with it, nullptr only when it
  // cannot be made.
  virtual std::unique_ptr<SettingsKey> OpenKey(const std::string& title, const std::string& subkey,
                                               bool create) = 0;
};

// INI files in <configRoot>/Quillmoor/, one per title; the subkey is a group.
// configRoot empty: $XDG_CONFIG_HOME, else ~/.config.
std::unique_ptr<SettingsStore> MakeIniSettingsStore(const std::string& configRoot = {});

// The file name a title is stored under: every byte outside a safe set is
// percent-coded (and a leading dot), so no title can leave the folder and no
// two titles share a file.
std::string SettingsFileName(const std::string& title);

}  // namespace saver
