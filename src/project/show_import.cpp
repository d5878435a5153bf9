/*
 * Takes apart the package carried by a screensaver and describes it again as a ShowContent whose
 * entries are files on disk. A caller first chooses a pair of names for the project file and the
 * entry folder, then ImportScreensaver reads the package and an Extractor writes each section and
 * entry into that folder, handing back the path the show keeps. Failures to read or extract
 * surface as ShowImportError, and files written before a failure are left for the caller to
 * remove.
 */
#include "project/show_import.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <variant>

#include "base/text.h"
#include "package/extract.h"
#include "package/package_layout.h"
#include "package/package_reader.h"

namespace saver {
namespace {

// Only the fields an author gives; counts and sizes are the writer's again.
PackageHeader AuthorFields(const PackageHeader& read) {
  PackageHeader h;
  // Fields of another source keep the value a fresh PackageHeader gives them, so the sizes and
  // counts read from the package do not leak into the project.
  for (const auto& f : HeaderLayout()) {
    if (f.source != FieldSource::Author) continue;
    std::visit([&](auto member) { h.*member = read.*member; }, f.member);
  }
  return h;
}

class Extractor {
 public:
  Extractor(std::string screensaver, QDir folder)
      : screensaver_(std::move(screensaver)), folder_(std::move(folder)) {}

  // `name` plus the extension reduced to letters, digits and dots, so that
  // nothing the package says can name a file outside the folder.
  std::string Extract(const std::string& name, const std::string& extension, bool packed,
                      int64_t position, int64_t packedSize, int64_t dataSize) {
    const QString leaf = QString::fromStdString(name + SanitizeExtension(extension));
    // This is the same absolute, cleaned form that FullPath gives in the project, so an edit that
    // leaves an imported entry alone compares equal and makes no undo step.
    const std::string file = QDir::cleanPath(folder_.absoluteFilePath(leaf)).toStdString();
    if (!ExtractEntry(screensaver_, file, packed, position, packedSize, dataSize))
      throw ShowImportError("cannot extract " + name + " of " + screensaver_ + " into " + file);
    return file;
  }

  // The entry as the file "KIND-00001.EXT" (numbered from 1, so a file
  // browser lists them in the show's order).
  template <typename Record>
  ShowEntry<Record> Entry(const char* kind, size_t index, const Record& r, int64_t position,
                          const std::string& extension) {
    char name[32];
    // With index 0 and kind "item" this gives "item-00001". The longest kind used, "melody", with
    // a dash and the 20 digits a 64-bit number can take, still fits the 32 characters.
    std::snprintf(name, sizeof name, "%s-%05zu", kind, index + 1);
    ShowEntry<Record> e;
    e.packed = r.entry.packed();
    e.file = Extract(name, extension, e.packed, position, r.entry.packedSize, r.entry.dataSize);
    e.record = r;
    // Cleared only after Extract has used the location: it describes a place in the old package
    // and means nothing for the extracted file.
    e.record.entry = {};
    return e;
  }

 private:
  std::string screensaver_;
  QDir folder_;
};

}  // namespace

ProjectPlaces PlacesBeside(const std::string& screensaver) {
  const QFileInfo info(QString::fromStdString(screensaver));
  // Only the last extension is dropped: "Fish.Tank.scr" gives "Fish.Tank.json" and
  // "Fish.Tank-files" in the same folder.
  const QString stem = info.absoluteDir().filePath(info.completeBaseName());
  return {(stem + ".json").toStdString(), (stem + "-files").toStdString()};
}

bool PlacesTaken(const ProjectPlaces& places) {
  namespace fs = std::filesystem;
  // Errors go unread on purpose: a path that cannot be examined has a type other than not_found
  // and so counts as taken.
  std::error_code ec;
  // symlink_status: a dangling link is taken too.
  return fs::symlink_status(places.projectFile, ec).type() != fs::file_type::not_found ||
         fs::symlink_status(places.entryFolder, ec).type() != fs::file_type::not_found;
}

std::optional<ProjectPlaces> FreePlacesIn(const std::string& folder, const std::string& screensaver,
                                          bool claim) {
  namespace fs = std::filesystem;
  const QString stem = QDir(QString::fromStdString(folder))
                           .filePath(
                               QFileInfo(QString::fromStdString(screensaver)).completeBaseName());
  constexpr int kMostTries = 10000;
  for (int n = 1; n <= kMostTries; ++n) {
    // The first try has no number, the second is "NAME-2", the last "NAME-10000".
    const QString name = n == 1 ? stem : stem + "-" + QString::number(n);
    const ProjectPlaces places{(name + ".json").toStdString(), (name + "-files").toStdString()};
    if (!claim) {
      // Without a claim the answer holds only for this moment; another process may still take the
      // names.
      if (!PlacesTaken(places)) return places;
      continue;
    }
    std::error_code ec;
    if (fs::symlink_status(places.projectFile, ec).type() != fs::file_type::not_found) continue;
    // Made by us, or taken by someone else: mkdir tells the two apart.
    if (fs::create_directory(places.entryFolder, ec)) return places;
    // No error here means a folder of that name was there already, so the next number is tried.
    // Other errors, such as a refused write, are taken to concern the parent folder, and the
    // caller may turn to another one.
    if (!ec || ec == std::errc::file_exists) continue;
    return std::nullopt;
  }
  throw ShowImportError("no free name for the project of " + screensaver + " in " + folder);
}

std::string FallbackProjectFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The system can name a documents folder that does not exist, hence the check on disk.
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents.toStdString();
  return QDir::homePath().toStdString();
}

bool CarriesPackage(const std::string& file) {
  Package p;
  return ReadPackageFile(file, p, false).ok();
}

ShowContent ImportScreensaver(const std::string& screensaver, const std::string& entryFolder) {
  Package p;
  // Read before the folder is made, so a file without a package leaves nothing behind.
  if (auto r = ReadPackageFile(screensaver, p, true); !r) {
    if (r.failure().kind == Failure::Kind::CannotOpen)
      throw ShowImportError("cannot open " + screensaver);
    throw ShowImportError(screensaver + " holds no readable package (missing or damaged): " +
                          r.message());
  }
  const QDir folder(QString::fromStdString(entryFolder));
  if (!folder.mkpath(".")) throw ShowImportError("cannot make the folder " + entryFolder);
  Extractor out(screensaver, folder);

  ShowContent show;
  show.header = AuthorFields(p.header);
  show.strings = p.strings;
  const PackageHeader& h = p.header;
  // The raw sections, then the three packed pictures.
  auto raw = [&](const char* name, const char* ext, Section s) {
    // A size of zero or less means the section is absent, and the empty path says so in the show.
    const int32_t size = SectionSize(h, s);
    return size > 0 ? out.Extract(name, ext, false, p.SectionStart(s), 0, size) : std::string();
  };
  show.flashControl = raw("flash-control", ".BIN", Section::FlashControl);
  show.previewImage = raw("preview", ".BMP", Section::PreviewImage);
  show.configBanner = raw("config-banner", ".BMP", Section::ConfigBanner);
  auto packed = [&](const char* name, const std::string& ext, Section s, int32_t packedSize,
                    int32_t size) {
    // Presence is judged by the packed size here; the unpacked size is only passed on to the
    // extraction.
    return packedSize > 0 ? out.Extract(name, ext, true, p.SectionStart(s), packedSize, size)
                          : std::string();
  };
  show.exitBanner = packed("exit-banner", h.exitBannerExt, Section::ExitBanner,
                           h.exitBannerPackedSize, h.exitBannerSize);
  show.logo = packed("logo", h.logoExt, Section::Logo, h.logoPackedSize, h.logoSize);
  show.background = packed("background", h.backgroundExt, Section::Background,
                           h.backgroundPackedSize, h.backgroundSize);

  // Entries keep their order and none is skipped, so the mask and sound indexes inside the item
  // records still name the right entries. The list's size before the push is the new entry's
  // index.
  for (const ItemRecord& r : p.items)
    show.items.push_back(
        out.Entry("item", show.items.size(), r, p.EntryPosition(r.entry), r.extension));
  // Formats other than 0 and 1 get ".GIF".
  for (const MaskRecord& r : p.masks) {
    // A mask's record names no extension; its format does.
    const char* ext = r.maskFormat == 0 ? ".BMP" : r.maskFormat == 1 ? ".PNG" : ".GIF";
    show.masks.push_back(out.Entry("mask", show.masks.size(), r, p.EntryPosition(r.entry), ext));
  }
  for (const SoundRecord& r : p.sounds)
    show.sounds.push_back(
        out.Entry("sound", show.sounds.size(), r, p.EntryPosition(r.entry), r.extension));
  for (const MelodyRecord& r : p.melodies)
    show.melodies.push_back(
        out.Entry("melody", show.melodies.size(), r, p.MelodyPosition(r.entry), r.extension));
  // The presentation flag is still false: ShowProject::Import sets it from the screensaver's file
  // name.
  return show;
}

}  // namespace saver
