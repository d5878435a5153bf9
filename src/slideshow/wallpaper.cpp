/*
 * Turns one package item into a BMP file in three steps: unpack to a scratch file, convert or copy
 * to wallpaperFile, hand that file to the desktop. Each step runs only if the one before it
 * succeeded, and the scratch file is deleted before the result of the second step is looked at.
 */
#include "slideshow/wallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "package/extract.h"
#include "platform/scratch_folder.h"
#include "slideshow/item_kind.h"
#include "slideshow/picture_decode.h"

namespace saver {

DesktopOutcome SetCurrentImageAsWallpaper(const Package& package, const std::string& programFile,
                                          int shownPicture, int32_t stretchSetting,
                                          const QString& wallpaperFile, Desktop& desktop) {
  if (shownPicture < 0 || size_t(shownPicture) >= package.items.size()) return {};
  const ItemRecord& item = package.items[size_t(shownPicture)];
  const std::string work = ScratchFile(kScratchWallpaper, item.extension);
  if (!ExtractEntry(programFile, work, item.entry.packed(), package.EntryPosition(item.entry),
                    item.entry.packedSize, item.entry.dataSize))
    return DesktopOutcome::Failed("the picture could not be unpacked");
  QDir().mkpath(QFileInfo(wallpaperFile).absolutePath());
  const QString workFile = QString::fromStdString(work);
  bool written;
  QString failure = "the wallpaper file " + wallpaperFile + " could not be written";
  if (UpperCase(SanitizeExtension(item.extension)) != ".BMP") {
    const QImage picture = DecodePicture(work);
    if (picture.isNull()) failure = "the picture could not be decoded";
    // RGB32 has no alpha channel, so the saved BMP is opaque.
    written = !picture.isNull() &&
              picture.convertToFormat(QImage::Format_RGB32).save(wallpaperFile, "BMP");
  } else {
    // QFile::copy refuses to overwrite, so the previous wallpaper file has to go first.
    QFile::remove(wallpaperFile);
    written = QFile::copy(workFile, wallpaperFile);
  }
  std::remove(work.c_str());
  if (!written) return DesktopOutcome::Failed(failure);
  // Setting 1 passes style 2; any other value, 0 or 3 for instance, passes style 1.
  return desktop.SetWallpaper(wallpaperFile, stretchSetting == 1 ? 2 : 1, 0, 0);
}

}  // namespace saver
