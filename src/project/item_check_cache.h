// What is known of the items' files: each file's check result and the size
// and modification time it was checked at. The builder learns a picture's
// result from its thumbnail decode, so a build only decodes what nothing has
// decoded since the file last changed. Safe to use from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace saver {

// A file as it was: changed when either differs.
struct FileStamp {
  int64_t size = -1;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// Nothing when the file is not there.
std::optional<FileStamp> StampOf(const std::string& file);

class ItemCheckCache {
 public:
  // The result of checking `file` when it had `stamp` (nothing: the player
  // shows it; else why not).
  void Remember(const std::string& file, FileStamp stamp, std::optional<std::string> why);
  // The remembered result when the file has not changed since; nothing when
  // it was never checked or has changed.
  std::optional<std::optional<std::string>> Current(const std::string& file) const;
  // The last result remembered, without looking at the file.
  std::optional<std::optional<std::string>> Last(const std::string& file) const;
  // Nothing when the player can show `file`, else why: the remembered result
  // when current, else WhyPlayerCannotShow's, then remembered.
  std::optional<std::string> Check(const std::string& file);

 private:
  struct Known {
    FileStamp stamp;
    std::optional<std::string> why;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Known> known_;
};

}  // namespace saver
