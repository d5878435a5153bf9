// What the Flash host reads from a movie's first bytes, and the small
// wrapper movie that plays an AS1/AS2 movie one level up and reports the
// movie's frame on every frame, since the emulator's own "playing" flag stays
// on when a movie reaches a stop frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace saver::flash {

struct SwfMovieInfo {
  uint8_t version = 0;
  int width = 0;  // pixels
  int height = 0;
  uint16_t frameRate = 0;  // 8.8 fixed point, as stored
  uint16_t frameCount = 0;
  uint32_t background = 0xFFFFFF;  // RGB; white when the movie sets none
  bool actionScript3 = false;
};

// Reads the header and the tags up to the first frame. "FWS" and "CWS"
// (zlib) movies only; nothing for anything else or a damaged start. At most
// kScanBytes of the movie are looked at.
inline constexpr size_t kScanBytes = 1 << 20;
std::optional<SwfMovieInfo> ReadSwfMovieInfo(const std::vector<uint8_t>& fileStart);
// The same from a file, read in bounded pieces.
std::optional<SwfMovieInfo> ReadSwfMovieInfoFile(const std::string& path);

// The marker that starts each of the wrapper's trace lines; the rest is
// "<current frame> <total frames>" of the movie in level 1.
inline constexpr const char* kFrameTraceMarker = "#saver-frame# ";

// An uncompressed movie of the same stage size, frame rate and background
// that loads `movieUrl` into level 1 on its first frame and then traces the
// marker line once per frame.
std::vector<uint8_t> MakeWrapperSwf(const SwfMovieInfo& movie, const std::string& movieUrl);

}  // namespace saver::flash
