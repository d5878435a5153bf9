// The metafile converters and the SVG drawing as the plug-in
// (saver-metafile.so) hands them over: it alone links libwmf, libemf2svg
// and QtSvg, and the program opens it at the first metafile it draws. The
// checks and limits around them stay in the program (metafile.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QRectF>

#include "platform/isolated_work.h"

namespace saver {

constexpr int kMetafilePluginVersion = 1;

// The bounds both sides keep: no picture above 256 MiB of pixels, no side
// above 65536, no SVG above 64 MiB.
constexpr std::int64_t kMaxMetafilePixels = (256ll << 20) / 4;
constexpr int kMaxMetafileSide = 1 << 16;
constexpr std::size_t kMaxMetafileSvgBytes = std::size_t(64) << 20;

inline bool MetafileSizeAllowed(std::int64_t w, std::int64_t h) {
  return w >= 1 && h >= 1 && w <= kMaxMetafileSide && h <= kMaxMetafileSide &&
         w * h <= kMaxMetafilePixels;
}

// Little-endian 32-bit field of a metafile.
inline std::int32_t MetafileI32(const unsigned char* d, std::size_t at) {
  return std::int32_t(std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 |
                      std::uint32_t(d[at + 2]) << 16 | std::uint32_t(d[at + 3]) << 24);
}

// What a converter makes: the SVG, the drawing's own size in pixels and the
// extent of the SVG's coordinates. It crosses from the worker process as
// bytes: the fixed fields, the SVG's length, the SVG.
struct ConvertedMetafile {
  std::string svg;
  std::int32_t width = 0, height = 0;
  double viewWidth = 0, viewHeight = 0;

  static constexpr std::size_t kHead = 2 * sizeof(std::int32_t) + 2 * sizeof(double) +
                                       sizeof(std::uint64_t);

  std::string Bytes() const {
    const std::uint64_t length = svg.size();
    std::string out(kHead, '\0');
    char* p = out.data();
    std::memcpy(p, &width, 4);
    std::memcpy(p + 4, &height, 4);
    std::memcpy(p + 8, &viewWidth, 8);
    std::memcpy(p + 16, &viewHeight, 8);
    std::memcpy(p + 24, &length, 8);
    return out + svg;
  }
  bool Read(const std::string& bytes) {
    if (bytes.size() < kHead) return false;
    const char* p = bytes.data();
    std::uint64_t length = 0;
    std::memcpy(&width, p, 4);
    std::memcpy(&height, p + 4, 4);
    std::memcpy(&viewWidth, p + 8, 8);
    std::memcpy(&viewHeight, p + 16, 8);
    std::memcpy(&length, p + 24, 8);
    if (length != bytes.size() - kHead) return false;
    svg.assign(p + kHead, std::size_t(length));
    return true;
  }
};

struct MetafileCode {
  // Each turns a metafile into ConvertedMetafile bytes. They trust their
  // input, so they run isolated (IsolatedJob).
  IsolatedJob wmf;
  // The same, keeping the fonts libwmf opened from one file to the next on
  // the calling thread: for conversions in the program's own process.
  IsolatedJob wmfKeepingFonts;
  IsolatedJob emf;
  // Draws the SVG's `viewBox` over the whole of `into`, stretched; false
  // when the SVG is refused.
  bool (*drawSvg)(const QByteArray& svg, const QRectF& viewBox, QImage& into);
};

// The code linked into this binary: in the plug-in, and in programs that
// link the converters themselves (the fuzz targets).
const MetafileCode& LinkedMetafileCode();

// Where the program looks for the plug-in.
std::vector<std::string> MetafilePluginPlaces();
// The plug-in's code from the first of `places` that holds it; null when
// none does.
const MetafileCode* OpenMetafilePlugin(const std::vector<std::string>& places);

}  // namespace saver

extern "C" {
using SaverMetafilePluginVersionFn = int (*)();
using SaverMetafileCodeFn = const saver::MetafileCode* (*)();
}
