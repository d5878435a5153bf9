// Windows metafiles (WMF, placeable or plain, and EMF) drawn through
// well-kept converters: each is turned into SVG (libwmf's SVG device,
// libemf2svg) and the SVG is drawn by QtSvg at whatever size is asked for,
// so a picture stays sharp at its placed size. Those libraries are in the
// plug-in saver-metafile.so, opened at the first metafile that passes the
// checks here; without it every metafile fails like a damaged picture.
#pragma once

#include <cstddef>
#include <string_view>

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include "slideshow/picture_decode.h"

namespace saver {

// ".WMF" and ".EMF" in any case.
bool IsMetafileExtension(std::string_view extension);

enum class MetafileKind { Wmf, Emf };

struct MetafileCode;
// Puts `code` in the plug-in's place (the fuzz targets link the converters
// in); null makes the plug-in missing.
void UseMetafileCode(const MetafileCode* code);

// A metafile converted and ready to draw: its own size in pixels at 96
// dots per inch and the SVG that draws it over `viewBox`.
struct MetafileDrawing {
  QByteArray svg;
  QRectF viewBox;
  QSize size;
};

// Larger files and drawings are refused: they would cost unbounded time.
inline constexpr std::size_t kMaxMetafileBytes = 16u << 20;
inline constexpr int kMaxMetafileElements = 20000;

// Null size on any failure (damaged data, no drawing, a size beyond what a
// picture may have).
MetafileDrawing ConvertWmf(const unsigned char* data, std::size_t size);
MetafileDrawing ConvertEmf(const unsigned char* data, std::size_t size);
// The converter chosen from the data itself (an EMF names itself in its
// header); extension only breaks no tie.
MetafileDrawing ConvertMetafile(const unsigned char* data, std::size_t size);

// The drawing at `size` (transparent where nothing is drawn); null when the
// size is empty or beyond what a picture may have, or the SVG is refused.
QImage RenderMetafile(const MetafileDrawing& drawing, QSize size);

// Convert and render: at `wanted(own size)` when that is valid, else at the
// metafile's own size; fullSize receives the own size.
QImage DecodeMetafile(const unsigned char* data, std::size_t size, const SizeWanted& wanted,
                      QSize* fullSize);

}  // namespace saver
