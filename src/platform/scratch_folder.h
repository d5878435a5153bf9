// The scratch folder: a private folder of this process where packaged
// entries are unpacked for the decoders and players that need a file, and
// the names of the files in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"  // SanitizeExtension

namespace saver {

// Scratch file name prefixes; the entry's extension (dot included) follows.
inline constexpr std::string_view kScratchItem = "SSIMG";
inline constexpr std::string_view kScratchPreview = "SSIMG.BMP";
inline constexpr std::string_view kScratchMask = "SSMASK";
// Apart from the melody's name even where letter case is ignored.
inline constexpr std::string_view kScratchItemSound = "SSSndItem";
inline constexpr std::string_view kScratchMelody = "SSSND";
inline constexpr std::string_view kScratchBackground = "SSBG";
inline constexpr std::string_view kScratchLogo = "SSLG";
inline constexpr std::string_view kScratchExitBanner = "SSEB";
inline constexpr std::string_view kScratchWallpaper = "SSWIMG";
inline constexpr std::string_view kScratchData = "SSDATA.DAT";

// A private folder of this process (mode 0700, under $XDG_RUNTIME_DIR or the
// temporary-files path), ending with a separator. Made on first use and made
// again should it vanish; never fails (falls back to the temporary path).
std::string GetScratchFolder();
// Removes the folder and what is left in it (at program end).
void RemoveScratchFolder();

// The process a scratch folder belongs to, from its name ("saver-PID-"
// and 16 hex digits); nullopt for any other name.
std::optional<long> ScratchFolderOwnerPid(std::string_view name);
// Removes the scratch folders of this user whose process no longer exists
// (left by a crash or a SIGKILL, in memory when under $XDG_RUNTIME_DIR).
// Folders of live processes and of other users are never touched. Returns
// how many went.
int RemoveStaleScratchFolders();

// GetScratchFolder() + prefix + the sanitised extension.
std::string ScratchFile(std::string_view prefix, std::string_view ext = {});

}  // namespace saver
