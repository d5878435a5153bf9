// Moving the package found at the end of any file (a screensaver built for
// Windows too) onto our player.
#pragma once

#include <ostream>
#include <string>

#include "package/package_reader.h"

namespace saver {

// `saver-pack import`: `output` becomes the bare part of `player` followed
// by the package found at the end of `source`. Throws NoPackageError for a
// source without a readable package; no output file is left on any failure.
void ImportPackage(const std::string& source, const std::string& player, const std::string& output);

// Reads the package of a file; throws InstallError when it cannot be
// opened, NoPackageError with the player's failure text when it holds none.
Package ReadPackageOrThrow(const std::string& path, bool withRecords);

// A screensaver built for Linux is copied to `target` as it is; any other
// file (a Windows .scr) has its package moved onto `player`, which `out` is
// told.
void CopyScreensaver(const std::string& show, const std::string& target, const std::string& player,
                     std::ostream& out);

}  // namespace saver
