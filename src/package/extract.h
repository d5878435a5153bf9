// Copying packaged entries out of the program file into the scratch folder,
// raw or zlib-inflated, and the scratch folder itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

inline constexpr int64_t kRawChunkSize = 0x80000;  // 512 KiB

// Copies one entry of `source` to `destination` (replacing it). Packed
// entries are inflated as a zlib stream, writing at most dataSize bytes; a
// stream that ends early writes what it produced. Errors are swallowed: the
// result only tells whether `destination` now holds the entry's bytes (false
// leaves no file). Memory stays bounded whatever the sizes claim.
bool ExtractEntry(const std::string& source, const std::string& destination, bool packed,
                  int64_t offset, int64_t packedSize, int64_t dataSize);

// Takes a run of extracted bytes; false stops the extraction.
using ExtractSink = std::function<bool(const uint8_t* data, size_t size)>;

// The same extraction from a source held in memory, the bytes handed to
// `sink` in order instead of written to a file. False on the same failures,
// or when the sink stopped it.
bool ExtractEntryBytes(const uint8_t* source, size_t sourceSize, bool packed, int64_t offset,
                       int64_t packedSize, int64_t dataSize, const ExtractSink& sink);

// The same extraction from the file `source`, the bytes handed to `sink` in
// runs of at most 64 KiB as they are inflated (a reader can start on the
// first run at once). False on the same failures, or when the sink stopped it.
bool ExtractEntryToSink(const std::string& source, bool packed, int64_t offset,
                        int64_t packedSize, int64_t dataSize, const ExtractSink& sink);

// The operating-system version code; there is no such code off Windows.
int GetOSVersionCode();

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

// An extension from the package reduced to letters, digits and dots, so that
// it can never name a file outside the scratch folder.
std::string SanitizeExtension(std::string_view ext);
// GetScratchFolder() + prefix + the sanitised extension.
std::string ScratchFile(std::string_view prefix, std::string_view ext = {});

}  // namespace saver
