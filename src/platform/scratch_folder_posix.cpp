#include "platform/scratch_folder.h"

#include "base/text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace saver {
namespace {

std::mutex scratchMutex;
std::string scratchPath;    // with a trailing separator; empty until made
bool scratchOwned = false;  // false for the fallback, which is never removed

bool IsPrivateDir(const fs::path& p) {
  std::error_code ec;
  auto st = fs::symlink_status(p, ec);
  return !ec && st.type() == fs::file_type::directory;
}

// The path without its trailing separator: with one, lstat and
// symlink_status follow a link standing at the folder's place.
std::string WithoutSeparator(std::string path) {
  while (path.size() > 1 && path.back() == fs::path::preferred_separator) path.pop_back();
  return path;
}

// Still the folder we made: a real folder (a link at its place is not
// followed), this user's, closed to everyone else.
bool IsOwnFolder(const std::string& path) {
  struct stat st {};
  return lstat(WithoutSeparator(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == getuid() && (st.st_mode & 0777) == 0700;
}

fs::path ScratchBase() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run && IsPrivateDir(run))
    return run;
  std::error_code ec;
  auto tmp = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : tmp;
}

std::string MakeScratchFolder(bool& owned) {
  const fs::path base = ScratchBase();
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The process id in the name lets a later start tell a folder left by a
    // crash from one in use.
    char name[48];
    std::snprintf(name, sizeof name, "saver-%ld-%08x%08x", long(getpid()), rd(), rd());
    fs::path dir = base / name;
    std::error_code ec;
    if (fs::create_directory(dir, ec) && !ec) {
      fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
      std::string s = dir.string();
      s += fs::path::preferred_separator;
      owned = true;
      return s;
    }
  }
  owned = false;
  std::string s = base.string();
  if (s.empty() || s.back() != fs::path::preferred_separator) s += fs::path::preferred_separator;
  return s;
}

}  // namespace

std::string GetScratchFolder() {
  std::lock_guard lock(scratchMutex);
  // A folder put in the place of ours (a link, another user's, one open to
  // others) is left alone: a new one is made.
  if (scratchPath.empty() || !(scratchOwned ? IsOwnFolder(scratchPath) : IsPrivateDir(scratchPath)))
    scratchPath = MakeScratchFolder(scratchOwned);
  return scratchPath;
}

void RemoveScratchFolder() {
  std::lock_guard lock(scratchMutex);
  if (scratchPath.empty()) return;
  if (scratchOwned) {
    // Without the separator, a link put in its place goes itself; its
    // target is never emptied.
    std::error_code ec;
    fs::remove_all(WithoutSeparator(scratchPath), ec);
  }
  scratchPath.clear();
  scratchOwned = false;
}

std::optional<long> ScratchFolderOwnerPid(std::string_view name) {
  constexpr std::string_view prefix = "saver-";
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  const auto dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10) return std::nullopt;
  long pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  const std::string_view tail = name.substr(dash + 1);
  if (tail.size() != 16 || pid <= 0) return std::nullopt;
  for (char c : tail)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return pid;
}

int RemoveStaleScratchFolders() {
  const fs::path base = ScratchBase();
  std::error_code ec;
  fs::directory_iterator it(base, ec), end;
  int removed = 0;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto pid = ScratchFolderOwnerPid(name);
    if (!pid) continue;
    struct stat st {};
    // Only real folders of this user; a link is never followed.
    if (lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
      continue;
    // Alive, or another user's process (EPERM): kept.
    if (kill(pid_t(*pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code rec;
    fs::remove_all(it->path(), rec);
    if (!rec) ++removed;
  }
  return removed;
}

std::string ScratchFile(std::string_view prefix, std::string_view ext) {
  return GetScratchFolder() + std::string(prefix) + SanitizeExtension(ext);
}

}  // namespace saver
