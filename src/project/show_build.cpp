#include "project/show_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <optional>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "package/package_writer.h"
#include "project/item_check.h"
#include "project/item_check_cache.h"
#include "project/manifest.h"

namespace saver {

namespace fs = std::filesystem;

namespace {

// Nothing when the file can be opened for reading.
std::optional<std::string> WhyUnreadable(const std::string& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return "does not exist";
  if (fs::is_directory(file, ec)) return "is a folder";
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot be read";
  return std::nullopt;
}

// An open file, closed at the end unless released.
struct Descriptor {
  int fd;
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Release() { return std::exchange(fd, -1); }
};

// Written and copied in steps this large, each one reported.
constexpr size_t kChunk = size_t(1) << 20;

// The part of the work each phase stands for, in percent.
constexpr int kReadShare = 40;
constexpr int kWriteShare = 55;

// Removes the partial file unless released.
class PartialFile {
 public:
  explicit PartialFile(std::string path) : path_(std::move(path)) {}
  ~PartialFile() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

// With `lookInside`, an item the player cannot show is one too; `checks`
// remembers what was found out about each item before.
std::vector<FileProblem> FileProblems(const ShowContent& show, bool lookInside,
                                      ItemCheckCache* checks) {
  std::vector<FileProblem> problems;
  for (const ShowItem& item : show.items) {
    if (auto why = WhyUnreadable(item.file)) {
      problems.push_back({item.file, *why});
    } else if (!lookInside) {
      continue;
    } else if (auto cannot = checks ? checks->Check(item.file) : WhyPlayerCannotShow(item.file)) {
      problems.push_back({item.file, *cannot});
    }
  }
  auto check = [&problems](const std::string& file) {
    if (file.empty()) return;
    if (auto why = WhyUnreadable(file)) problems.push_back({file, *why});
  };
  for (ShowFile section : {&ShowContent::flashControl, &ShowContent::previewImage,
                           &ShowContent::configBanner, &ShowContent::exitBanner,
                           &ShowContent::logo, &ShowContent::background})
    check(show.*section);
  for (const auto& e : show.masks) check(e.file);
  for (const auto& e : show.sounds) check(e.file);
  for (const auto& e : show.melodies) check(e.file);
  return problems;
}

}  // namespace

std::vector<FileProblem> ShowFileProblems(const ShowContent& show, ItemCheckCache* checks) {
  return FileProblems(show, true, checks);
}

std::vector<FileProblem> UnreadableShowFiles(const ShowContent& show) {
  return FileProblems(show, false, nullptr);
}

uint64_t BuildScreensaver(const ShowContent& show, const std::string& player,
                          const std::string& output, const BuildProgress& progress) {
  auto report = [&progress](int percent) {
    if (progress && !progress(percent)) throw BuildCancelled();
  };
  report(0);
  // The items are read one by one, so that a long read can be cancelled
  // between them; the rest of the show is read with the first. Items stored
  // raw stay in their files until they are copied into the output.
  PackageContent content;
  {
    ShowContent rest = show;
    rest.items.clear();
    content = ReadShowFiles(rest);
  }
  const size_t count = show.items.size();
  std::vector<EntryFile> itemFiles(count);
  for (size_t i = 0; i < count; ++i) {
    const ShowItem& item = show.items[i];
    if (!item.packed) {
      std::error_code ec;
      const auto size = fs::file_size(item.file, ec);
      if (ec || !fs::is_regular_file(item.file, ec))
        throw ManifestError("items[" + std::to_string(i) + "].file: cannot read " + item.file);
      itemFiles[i] = EntryFile{item.file, size};
      content.items.push_back({item.record, PackageEntry{Bytes{}, false}});
    } else {
      ShowContent one;
      one.items.push_back(item);
      content.items.push_back(std::move(ReadShowFiles(one).items.front()));
    }
    report(static_cast<int>(kReadShare * (i + 1) / count));
  }
  const std::vector<PackagePart> parts = BuildPackageParts(content, itemFiles);
  report(kReadShare);

  const std::string partial = output + ".part";
  PartialFile guard(partial);
  {
    Descriptor out(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.fd < 0) throw PackageWriteError("cannot write " + partial);
    std::error_code ec;
    const uint64_t playerSize = fs::file_size(player, ec);
    if (ec) throw PackageWriteError("cannot read " + player);
    uint64_t total = playerSize;
    for (const PackagePart& part : parts)
      total += part.file.file.empty() ? part.bytes.size() : part.file.size;
    uint64_t written = 0;
    auto wrote = [&](size_t n) {
      written += n;
      report(kReadShare + static_cast<int>(kWriteShare * written / total));
    };
    auto put = [&](const uint8_t* data, size_t n) {
      while (n > 0) {
        const ssize_t w = ::write(out.fd, data, std::min(n, kChunk));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) throw PackageWriteError("cannot write " + partial);
        data += w;
        n -= size_t(w);
        wrote(size_t(w));
      }
    };
    // Exactly `size` bytes of `file`, copied by the system between the two
    // files where it can (as cp and cat do); a file that changed size since
    // it was measured would no longer match its record.
    std::vector<uint8_t> chunk;
    auto copy = [&](const std::string& file, uint64_t size) {
      const Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
      if (in.fd < 0) throw PackageWriteError("cannot read " + file);
      const auto changed = [&file] {
        return PackageWriteError(file + " changed while the screensaver was written");
      };
      bool byKernel = true;
      for (uint64_t left = size; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(kChunk, left));
        ssize_t got = -1;
        if (byKernel) {
          got = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, n, 0);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0 &&
              (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            byKernel = false;
            continue;
          }
          if (got < 0) throw PackageWriteError("cannot write " + partial);
          if (got == 0) throw changed();
          wrote(size_t(got));
        } else {
          chunk.resize(kChunk);
          got = ::read(in.fd, chunk.data(), n);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) throw PackageWriteError("cannot read " + file);
          if (got == 0) throw changed();
          put(chunk.data(), size_t(got));
        }
        left -= uint64_t(got);
      }
      uint8_t more = 0;
      if (::read(in.fd, &more, 1) != 0) throw changed();
    };
    copy(player, playerSize);
    for (const PackagePart& part : parts) {
      if (part.file.file.empty())
        put(part.bytes.data(), part.bytes.size());
      else
        copy(part.file.file, part.file.size);
    }
    if (::close(out.Release()) != 0) throw PackageWriteError("cannot write " + partial);
  }
  std::error_code ec;
  fs::permissions(partial, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  if (ec) throw PackageWriteError("cannot make " + output + " executable");
  // The last moment a Cancel still leaves nothing behind.
  report(99);
  fs::rename(partial, output, ec);
  if (ec) throw PackageWriteError("cannot write " + output + ": " + ec.message());
  guard.Release();
  // Written: a Cancel now comes too late to count.
  if (progress) progress(100);
  return fs::file_size(output);
}

}  // namespace saver
