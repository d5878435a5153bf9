#include "package/extract.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace saver {
namespace {

constexpr size_t kInflateInChunk = 1024 * 1024;
constexpr size_t kInflateOutChunk = 4 * 1024 * 1024;

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

bool OpenSource(const std::string& path, std::ifstream& in, int64_t& size) {
  std::error_code ec;
  auto s = fs::file_size(path, ec);
  if (ec) return false;
  size = static_cast<int64_t>(s);
  in.open(path, std::ios::binary);
  return bool(in);
}

bool ExtractRaw(std::ifstream& in, std::ofstream& out, int64_t dataSize) {
  std::unique_ptr<char[]> buf(new char[kRawChunkSize]);
  for (int64_t left = dataSize; left > 0;) {
    const int64_t n = std::min(left, kRawChunkSize);
    if (!in.read(buf.get(), n) || !out.write(buf.get(), n)) return false;
    left -= n;
  }
  return true;
}

// The inflate loop of both extractions. `refill(want, next, got)` supplies
// the next run of at most `want` input bytes (false on a read error);
// `flush(buf, n)` takes each filled output buffer. The two output buffers
// alternate, so a flush may still be using one while the other is filled.
template <typename Refill, typename Flush>
bool InflateEntry(Refill refill, Flush flush, unsigned char* const outBufs[2], int64_t outChunk,
                  int64_t packedSize, int64_t dataSize) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  int64_t inLeft = packedSize, produced = 0;
  bool ok = true, done = false;
  for (int which = 0; ok && !done && produced < dataSize; which ^= 1) {
    unsigned char* buf = outBufs[which];
    zs.next_out = buf;
    zs.avail_out = uInt(std::min(outChunk, dataSize - produced));
    const uInt room = zs.avail_out;
    while (zs.avail_out > 0) {
      if (zs.avail_in == 0 && inLeft > 0) {
        const unsigned char* next = nullptr;
        int64_t got = 0;
        if (!refill(inLeft, next, got) || got <= 0) {
          ok = false;
          break;
        }
        inLeft -= got;
        zs.next_in = const_cast<unsigned char*>(next);
        zs.avail_in = uInt(got);
      }
      const int rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0)) {
        done = true;  // the end, or a stream that ends early: keep what it produced
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        ok = false;
        break;
      }
    }
    const size_t got = room - zs.avail_out;
    produced += int64_t(got);
    if (ok) ok = flush(buf, got);
  }
  inflateEnd(&zs);
  return ok;
}

// Inflates into two alternating buffers; each full buffer is written by a
// helper thread while the next one is inflated, so the write costs no time.
// The destination is opened (and an old file truncated) by the helper too.
bool ExtractPacked(std::ifstream& in, const std::string& destination, int64_t packedSize,
                   int64_t dataSize) {
  std::ofstream out;
  // Left uninitialised: a small entry then touches only the memory it fills.
  std::unique_ptr<unsigned char[]> inBuf(new unsigned char[kInflateInChunk]);
  std::unique_ptr<unsigned char[]> outBufs[2] = {
      std::unique_ptr<unsigned char[]>(new unsigned char[kInflateOutChunk]),
      std::unique_ptr<unsigned char[]>(new unsigned char[kInflateOutChunk])};
  unsigned char* const bufs[2] = {outBufs[0].get(), outBufs[1].get()};
  std::future<bool> pending = std::async(std::launch::async, [&out, &destination] {
    out.open(destination, std::ios::binary | std::ios::trunc);
    return bool(out);
  });
  auto refill = [&](int64_t want, const unsigned char*& next, int64_t& got) {
    got = std::min<int64_t>(want, int64_t(kInflateInChunk));
    next = inBuf.get();
    return bool(in.read(reinterpret_cast<char*>(inBuf.get()), got));
  };
  auto flush = [&](const unsigned char* buf, size_t n) {
    bool ok = !pending.valid() || pending.get();
    if (ok && n > 0)
      pending = std::async(std::launch::async, [&out, buf, n] {
        return bool(out.write(reinterpret_cast<const char*>(buf), std::streamsize(n)));
      });
    return ok;
  };
  bool ok = InflateEntry(refill, flush, bufs, int64_t(kInflateOutChunk), packedSize, dataSize);
  if (pending.valid()) ok = pending.get() && ok;
  out.close();
  return ok && !out.fail();
}

}  // namespace

bool ExtractEntry(const std::string& source, const std::string& destination, bool packed,
                  int64_t offset, int64_t packedSize, int64_t dataSize) {
  std::ifstream in;
  int64_t size = 0;
  const int64_t span = packed ? packedSize : dataSize;
  if (offset < 0 || packedSize < 0 || dataSize < 0 || !OpenSource(source, in, size) ||
      offset > size || span > size - offset || !in.seekg(offset)) {
    RemoveQuietly(destination);
    return false;
  }
  bool ok;
  if (packed) {
    ok = ExtractPacked(in, destination, packedSize, dataSize);
  } else {
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    ok = bool(out) && ExtractRaw(in, out, dataSize);
    out.close();
    ok = ok && !out.fail();
  }
  if (!ok) RemoveQuietly(destination);
  return ok;
}

bool ExtractEntryBytes(const uint8_t* source, size_t sourceSize, bool packed, int64_t offset,
                       int64_t packedSize, int64_t dataSize, const ExtractSink& sink) {
  const int64_t size = int64_t(sourceSize);
  const int64_t span = packed ? packedSize : dataSize;
  if (offset < 0 || packedSize < 0 || dataSize < 0 || offset > size || span > size - offset)
    return false;
  const uint8_t* at = source + offset;
  if (!packed) {
    for (int64_t left = dataSize; left > 0;) {
      const int64_t n = std::min(left, kRawChunkSize);
      if (!sink(at, size_t(n))) return false;
      at += n;
      left -= n;
    }
    return true;
  }
  // Small buffers: the sink takes each one before the next is filled.
  constexpr int64_t kChunk = 64 * 1024;
  std::unique_ptr<unsigned char[]> outBuf(new unsigned char[kChunk]);
  unsigned char* const bufs[2] = {outBuf.get(), outBuf.get()};
  auto refill = [&](int64_t want, const unsigned char*& next, int64_t& got) {
    got = std::min<int64_t>(want, int64_t(1) << 30);
    next = at;
    at += got;
    return true;
  };
  auto flush = [&](const unsigned char* buf, size_t n) { return n == 0 || sink(buf, n); };
  return InflateEntry(refill, flush, bufs, kChunk, packedSize, dataSize);
}

bool ExtractEntryToSink(const std::string& source, bool packed, int64_t offset,
                        int64_t packedSize, int64_t dataSize, const ExtractSink& sink) {
  std::ifstream in;
  int64_t size = 0;
  const int64_t span = packed ? packedSize : dataSize;
  if (offset < 0 || packedSize < 0 || dataSize < 0 || !OpenSource(source, in, size) ||
      offset > size || span > size - offset || !in.seekg(offset))
    return false;
  constexpr int64_t kChunk = 64 * 1024;
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kChunk]);
  if (!packed) {
    for (int64_t left = dataSize; left > 0;) {
      const int64_t n = std::min(left, kChunk);
      if (!in.read(reinterpret_cast<char*>(buf.get()), n) || !sink(buf.get(), size_t(n)))
        return false;
      left -= n;
    }
    return true;
  }
  // Small input runs too: the first output comes after little reading.
  constexpr int64_t kInChunk = 256 * 1024;
  std::unique_ptr<unsigned char[]> inBuf(new unsigned char[kInChunk]);
  unsigned char* const bufs[2] = {buf.get(), buf.get()};
  auto refill = [&](int64_t want, const unsigned char*& next, int64_t& got) {
    got = std::min(want, kInChunk);
    next = inBuf.get();
    return bool(in.read(reinterpret_cast<char*>(inBuf.get()), got));
  };
  auto flush = [&](const unsigned char* b, size_t n) { return n == 0 || sink(b, n); };
  return InflateEntry(refill, flush, bufs, kChunk, packedSize, dataSize);
}

int GetOSVersionCode() { return -1; }

namespace {

std::mutex scratchMutex;
std::string scratchPath;    // with a trailing separator; empty until made
bool scratchOwned = false;  // false for the fallback, which is never removed

bool IsPrivateDir(const fs::path& p) {
  std::error_code ec;
  auto st = fs::symlink_status(p, ec);
  return !ec && st.type() == fs::file_type::directory;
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
  if (scratchPath.empty() || !IsPrivateDir(scratchPath))
    scratchPath = MakeScratchFolder(scratchOwned);
  return scratchPath;
}

void RemoveScratchFolder() {
  std::lock_guard lock(scratchMutex);
  if (scratchPath.empty()) return;
  if (scratchOwned) {
    std::error_code ec;
    fs::remove_all(scratchPath, ec);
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

std::string SanitizeExtension(std::string_view ext) {
  std::string out;
  for (char c : ext)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')
      out += c;
  return out;
}

std::string ScratchFile(std::string_view prefix, std::string_view ext) {
  return GetScratchFolder() + std::string(prefix) + SanitizeExtension(ext);
}

}  // namespace saver
