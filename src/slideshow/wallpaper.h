// F2 during the show: the picture item on screen becomes the desktop
// wallpaper, as a BMP file of the picture's own size.
#pragma once

#include <QString>

#include <string>

#include "package/package_reader.h"
#include "platform/platform.h"

namespace saver {

inline constexpr const char* kWallpaperNote = "Setting this picture as wallpaper";
// Replaces the note when the wallpaper could not be set; the reason follows.
inline constexpr const char* kWallpaperFailedNote = "This picture could not be set as wallpaper";

// Unpacks item shownPicture again, writes it as a BMP to wallpaperFile (a BMP
// item is copied as it is) and hands it to the desktop, stretched when the
// global size mode is 1 and centred otherwise. Nothing happens for
// shownPicture < 0 (a failure without a reason); any other failure gives its
// reason.
DesktopOutcome SetCurrentImageAsWallpaper(const Package& package, const std::string& programFile,
                                          int shownPicture, int32_t stretchSetting,
                                          const QString& wallpaperFile, Desktop& desktop);

}  // namespace saver
