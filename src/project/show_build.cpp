#include "project/show_build.h"

#include <algorithm>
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

}  // namespace

std::vector<FileProblem> ShowFileProblems(const ShowContent& show, ItemCheckCache* checks) {
  std::vector<FileProblem> problems;
  for (const ShowItem& item : show.items) {
    if (auto why = WhyUnreadable(item.file)) {
      problems.push_back({item.file, *why});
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

uint64_t BuildScreensaver(const ShowContent& show, const std::string& player,
                          const std::string& output, const BuildProgress& progress) {
  auto report = [&progress](int percent) {
    if (progress && !progress(percent)) throw BuildCancelled();
  };
  report(0);
  // The items are read one by one, so that a long read can be cancelled
  // between them; the rest of the show is read with the first.
  PackageContent content;
  {
    ShowContent rest = show;
    rest.items.clear();
    content = ReadShowFiles(rest);
  }
  const size_t count = show.items.size();
  for (size_t i = 0; i < count; ++i) {
    ShowContent one;
    one.items.push_back(show.items[i]);
    content.items.push_back(std::move(ReadShowFiles(one).items.front()));
    report(static_cast<int>(kReadShare * (i + 1) / count));
  }
  const Bytes package = BuildPackage(content);
  report(kReadShare);
  const Bytes program = ReadFileBytes(player);

  const std::string partial = output + ".part";
  PartialFile guard(partial);
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw PackageWriteError("cannot write " + partial);
    const uint64_t total = program.size() + package.size();
    uint64_t written = 0;
    constexpr size_t kChunk = 1 << 20;
    for (const Bytes* part : {&program, &package}) {
      for (size_t at = 0; at < part->size(); at += kChunk) {
        const size_t n = std::min(kChunk, part->size() - at);
        out.write(reinterpret_cast<const char*>(part->data() + at), static_cast<std::streamsize>(n));
        if (!out) throw PackageWriteError("cannot write " + partial);
        written += n;
        report(kReadShare + static_cast<int>(kWriteShare * written / total));
      }
    }
    out.close();
    if (!out) throw PackageWriteError("cannot write " + partial);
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
