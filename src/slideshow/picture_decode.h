// Decoding a picture file by its extension: JPEG through libjpeg (which can
// decode at 1/2, 1/4 or 1/8 size), every other format through Qt's readers.
// Pictures come back as Format_RGB32 when opaque and as
// Format_ARGB32_Premultiplied when some pixel is not, or null on any failure.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <QImage>
#include <QSize>

namespace saver {

// ".JPG", ".JPEG", ".JPE", ".JFIF", in any case.
// The name's extension from its last dot ("" when none follows the last
// slash): what the decoders go by.
std::string ExtensionOf(const std::string& path);
bool IsJpegExtension(std::string_view extension);

// The largest of 1, 2, 4 and 8 by which a width x height JPEG can be scaled
// down and still be at least `atLeast` in both directions (libjpeg rounds the
// scaled size up). An empty or invalid `atLeast` gives 1.
int JpegScaleDenominator(int width, int height, QSize atLeast);

// Given a picture's full size, the size it is wanted at least.
using SizeWanted = std::function<QSize(QSize full)>;

// A JPEG held in memory. Damaged data gives a null image; a stream cut short
// gives the rows that were there, the rest filled as libjpeg fills it. A
// photo with an EXIF orientation (2 to 8) comes back turned upright, and
// every size here (wanted, full) is the turned one.
QImage DecodeJpeg(const unsigned char* data, std::size_t size, QSize atLeast = QSize());
// The same, with the wanted size decided once the header is read; fullSize
// receives the picture's own size (before any scaling).
QImage DecodeJpeg(const unsigned char* data, std::size_t size, const SizeWanted& wanted,
                  QSize* fullSize);

// Told that rows [0, decoded) of `picture` (made at its full size) hold
// their final pixels; returns the first row it may still read. The decoder
// gives the memory of the rows above that back, so what the picture holds
// there afterwards is undefined. Only a JPEG that needs no turning is
// decoded this way; other pictures never call it.
using RowSink = std::function<int(const QImage& picture, int decoded)>;

// Supplies up to `max` next bytes of a stream into `buffer`; 0 at its end.
using ByteReader = std::function<std::size_t(unsigned char* buffer, std::size_t max)>;

// A JPEG read in runs from `read`, exactly as from a file holding the same
// bytes (an entry still being unpacked, say).
QImage DecodeJpegRead(const ByteReader& read, const SizeWanted& wanted, QSize* fullSize,
                      const RowSink& rows = {});

// The file at `path` (UTF-8), decoder chosen by its extension. `atLeast` only
// speeds up JPEGs: they are decoded as small as possible but not below it.
// Other formats take their first picture (first GIF frame, first TIFF page);
// an icon file gives its largest picture.
QImage DecodePicture(const std::string& path, QSize atLeast = QSize());
// The same, with the wanted size decided from the full size (JPEGs only
// decode smaller); fullSize receives the picture's own size.
QImage DecodePicture(const std::string& path, const SizeWanted& wanted, QSize* fullSize,
                     const RowSink& rows = {});

// Opaque pictures in RGB32, others premultiplied: the two formats the
// drawing code is fast with. Null stays null.
QImage ToDrawFormat(QImage image);

enum ImageFlag : int {
  kImageFlagMirror = 1,  // left-right
  kImageFlagFlip = 2,    // upside down
  kImageFlagGrey = 4,    // grey = round(0.3 red + 0.6 green + 0.1 blue), alpha kept
};

// Applies the flags in the order mirror, flip, grey. Formats other than
// RGB32, ARGB32 and ARGB32_Premultiplied come back as one of the latter when
// greyed.
void ApplyImageFlags(QImage& picture, int flags);

}  // namespace saver
