/*
 * Remembers check results per file and reuses one only while the file's size and modification time
 * still match. Disk access and decoding happen outside the mutex, which guards the map alone, so a
 * slow check holds up no other thread. In the nested optionals the outer level says whether a
 * result is known, the inner one why the file cannot be shown.
 */
#include "project/item_check_cache.h"

#include <chrono>
#include <filesystem>

#include "project/item_check.h"

namespace saver {

std::optional<FileStamp> StampOf(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  const auto size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  const auto modified = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  // The clock's epoch is left to the library, so stamps serve for comparison with each other, not
  // as dates.
  return FileStamp{
      int64_t(size),
      int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch())
                  .count())};
}

void ItemCheckCache::Remember(const std::string& file, FileStamp stamp,
                              std::optional<std::string> why) {
  std::lock_guard lock(mutex_);
  known_[file] = Known{stamp, std::move(why)};
}

std::optional<std::optional<std::string>> ItemCheckCache::Last(const std::string& file) const {
  std::lock_guard lock(mutex_);
  const auto it = known_.find(file);
  if (it == known_.end()) return std::nullopt;
  return it->second.why;
}

std::optional<std::optional<std::string>> ItemCheckCache::Current(const std::string& file) const {
  const std::optional<FileStamp> now = StampOf(file);
  if (!now) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto it = known_.find(file);
  if (it == known_.end() || !(it->second.stamp == *now)) return std::nullopt;
  return it->second.why;
}

std::optional<std::string> ItemCheckCache::Check(const std::string& file) {
  if (auto known = Current(file)) return *known;
  // Stamped before the check: a change while it runs makes the result stale.
  const std::optional<FileStamp> stamp = StampOf(file);
  std::optional<std::string> why = WhyPlayerCannotShow(file);
  // A file without a stamp is checked afresh on each call.
  if (stamp) Remember(file, *stamp, why);
  return why;
}

}  // namespace saver
