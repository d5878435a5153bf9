// What is drawn over a composed picture: the package's logo, the item's mask
// (its grey levels become the picture's opacity) and the item's caption.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

#include "package/package_reader.h"
#include "platform/scratch_folder.h"

namespace saver {

// Where an overlay lies on a bitmap for an anchor code: 0 top left, 1 top
// right, 2 top centre, 3 bottom left, 4 bottom right, 5 bottom centre, any
// other value the middle. Margins push inwards from the edges and to the
// right and down from the centre.
QRect AnchorRect(QSize bitmap, QSize overlay, int32_t code, int32_t marginY, int32_t marginX);

// Blends the overlay onto the bitmap at its anchor.
void DrawAnchored(QImage& bitmap, const QImage& overlay, int32_t code, int32_t marginY,
                  int32_t marginX);

// Mask record `index` decoded from the program file, drawn over black and
// opaque. False (bitmap null) when the index names no record or the entry
// cannot be unpacked or decoded. The scratch file (scratchPrefix + the
// mask's extension) never outlives the call.
bool LoadMask(int32_t index, QImage& bitmap, const Package& package,
              const std::string& programFile, std::string_view scratchPrefix = kScratchMask);

// The mask, stretched (bilinear) to the picture's size, gives every pixel its
// alpha from its blue channel; the colours stay. A null mask leaves the whole
// picture transparent. The picture comes back premultiplied.
void ApplyMaskAlpha(QImage& picture, const QImage& mask);

struct TextBlockStyle {
  uint32_t color = 0;      // 0x00BBGGRR
  uint32_t backColor = 0;  // the box
  QString fontName;        // empty = "Verdana"
  int32_t size = 0;        // points at 96 pixels per inch; <= 0 keeps the default size
  int32_t style = 0;       // 1 underline, 2 bold, 4 italic, 8 strike-out
  int32_t marginX = 0;
  int32_t marginY = 0;
  int32_t position = 0;      // anchor code
  bool transparent = false;  // no box
  bool smooth = false;       // anti-aliased, line by line
  bool shadow = false;       // black, one pixel right and down
};

// Draws the text (lines separated by CR LF, CR or LF) at its anchor, in a box
// five pixels larger than the text on every side unless transparent.
void DrawTextBlock(QImage& bitmap, const QString& text, const TextBlockStyle& style);

// The caption of item `index` with the item's own font, colours and anchor;
// nothing for an index outside the items or an empty caption.
void DrawItemCaption(int32_t index, QImage& bitmap, const Package& package);

// The package's logo, loaded once with the package and drawn on every item.
class Overlays {
 public:
  // Unpacks and decodes the logo section; the transparent colour's pixels
  // become fully transparent. Leaves LogoBitmap null when the package has no
  // logo or it cannot be decoded. The logo's scratch file is kept.
  void LoadLogo(const Package& package, const std::string& programFile);
  // Blends LogoBitmap onto the bitmap at the logo's anchor, if there is one.
  void DrawLogo(QImage& bitmap) const;

  QImage LogoBitmap;  // RGB32, or premultiplied when it has a transparent colour
  int32_t LogoPosition = 0;
  int32_t LogoMarginX = 0;
  int32_t LogoMarginY = 0;
};

}  // namespace saver
