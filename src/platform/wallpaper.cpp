// The wallpaper values a Windows desktop stores, and where the wallpaper
// picture is written here.
// Implements: the value set for each placement mode, the file under the
// user's data folder. Leaves out: setting it (the desktop does that).
#include <QDir>

#include "platform/platform.h"

namespace saver {

std::vector<std::pair<QString, QString>> WallpaperValues(const QString& path, int mode, int originX,
                                                         int originY) {
  QString tile = "0";
  int style = mode, x = 0, y = 0;
  if (mode == 0) {
    tile = "1";
    style = 0;
  } else if (mode == 1) {
    style = 0;
  } else if (mode == 3) {
    style = 0;
    x = originX;
    y = originY;
  }
  return {{"Wallpaper", path},
          {"TileWallpaper", tile},
          {"WallpaperStyle", QString::number(style)},
          {"WallpaperOriginX", QString::number(x)},
          {"WallpaperOriginY", QString::number(y)}};
}

QString WallpaperFilePath() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (!data.startsWith('/')) data = QDir::homePath() + "/.local/share";
  return data + "/Quillmoor/Screen Saver Wallpaper.bmp";
}

}  // namespace saver
