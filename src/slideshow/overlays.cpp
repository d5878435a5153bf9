/*
 * Draws what goes on top of a slide or cuts its shape: masks, text blocks, item captions and the
 * logo. Captions are turned into a general text block and, like the logo, are placed by one shared
 * anchor calculation from a position code and two margins. Masks and the logo are first unpacked
 * from the program file into a scratch file and decoded from there. A loaded mask comes out
 * opaque, in the form from which the alpha step takes its values. The logo has to be loaded before
 * it is drawn; until then, or after a failed load, drawing it does nothing.
 */
#include "slideshow/overlays.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#include "base/log_categories.h"
#include "base/text.h"
#include "package/extract.h"
#include "platform/scratch_folder.h"
#include "slideshow/compose.h"
#include "slideshow/picture_decode.h"

namespace saver {

namespace {

// Fonts are sized for a 96 pixels-per-inch screen, whatever the display.
constexpr int64_t kScreenDpi = 96;
// A damaged record must not make the font engine rasterise giant glyphs.
constexpr int64_t kMaxFontPixels = 1000;
// Pixels the background box reaches beyond the text on each side. The anchor is worked out from
// the text alone, so with zero margins at the top left the box starts at -5 and its edge is
// clipped.
constexpr int kBoxGrowth = 5;

// The bits combine: 3 is bold and underlined. Other bits are ignored.
enum FontStyleBit : int32_t {
  kUnderline = 1,
  kBold = 2,
  kItalic = 4,
  kStrikeOut = 8,
};

// Picture with every pixel opaque: what it shows over black.
QImage OpaqueOverBlack(const QImage& picture) {
  if (picture.format() == QImage::Format_RGB32) return picture;
  QImage out(picture.size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  p.drawImage(0, 0, picture);
  return out;
}

// The size is in points: 12 gives (12 * 96 + 36) / 72 = 16 pixels. Zero or a negative size leaves
// Qt's default size in place.
QFont CaptionFont(const TextBlockStyle& s, bool antialias) {
  QFont font(s.fontName.isEmpty() ? QStringLiteral("Verdana") : s.fontName);
  if (s.size > 0) {
    // Rounded as the points-to-pixels conversion of the classic font object.
    const int64_t px = (int64_t(s.size) * kScreenDpi + 36) / 72;
    // The cap is applied in 64 bits, before narrowing, so a huge size cannot wrap to a small or
    // negative one.
    font.setPixelSize(int(std::min(px, kMaxFontPixels)));
  }
  font.setUnderline(s.style & kUnderline);
  font.setBold(s.style & kBold);
  font.setItalic(s.style & kItalic);
  font.setStrikeOut(s.style & kStrikeOut);
  font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
  return font;
}

}  // namespace

// For a 100x50 overlay on an 800x600 bitmap with marginX 10 and marginY 20, code 4 gives (690,
// 530). On a centred axis the margin shifts the overlay right or down instead of insetting it, so
// an unknown code gives (360, 295). An overlay larger than the bitmap can get negative
// coordinates.
QRect AnchorRect(QSize bitmap, QSize overlay, int32_t code, int32_t marginY, int32_t marginX) {
  const int W = bitmap.width(), H = bitmap.height();
  const int w = overlay.width(), h = overlay.height();
  const int left = marginX;
  const int right = W - w - marginX;
  const int centre = (W - w) / 2 + marginX;
  const int top = marginY;
  const int bottom = H - h - marginY;
  const int middle = (H - h) / 2 + marginY;
  int x = centre, y = middle;
  switch (code) {
    case 0:
      x = left;
      y = top;
      break;
    case 1:
      x = right;
      y = top;
      break;
    case 2:
      x = centre;
      y = top;
      break;
    case 3:
      x = left;
      y = bottom;
      break;
    case 4:
      x = right;
      y = bottom;
      break;
    case 5:
      x = centre;
      y = bottom;
      break;
    default: break;
  }
  return QRect(x, y, w, h);
}

void DrawAnchored(QImage& bitmap, const QImage& overlay, int32_t code, int32_t marginY,
                  int32_t marginX) {
  if (bitmap.isNull() || overlay.isNull()) return;
  const QRect r = AnchorRect(bitmap.size(), overlay.size(), code, marginY, marginX);
  QPainter p(&bitmap);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(r.topLeft(), overlay);
}

// The bitmap is cleared first, so a failure never leaves an earlier mask in it; the result is true
// only when a picture was decoded.
bool LoadMask(int32_t index, QImage& bitmap, const Package& package,
              const std::string& programFile, std::string_view scratchPrefix) {
  bitmap = QImage();
  // An index past the records comes from a damaged package: no mask at all.
  if (index < 0 || size_t(index) >= package.masks.size()) return false;
  const MaskRecord& mask = package.masks[size_t(index)];
  const char* ext = mask.maskFormat == 0 ? ".bmp" : mask.maskFormat == 1 ? ".png" : ".gif";
  const std::string file = ScratchFile(scratchPrefix, ext);
  if (auto r = ExtractEntry(programFile, file, mask.entry.packed(),
                            package.EntryPosition(mask.entry), mask.entry.packedSize,
                            mask.entry.dataSize);
      !r) {
    qCInfo(lcLoad, "mask %d: %s", int(index), r.message().c_str());
  } else {
    const QImage picture = DecodePicture(file);
    if (!picture.isNull()) bitmap = OpaqueOverBlack(picture);
    else
      qCInfo(lcLoad, "mask %d cannot be decoded", int(index));
  }
  // Reached after success and failure alike, so the scratch file does not outlive the call.
  std::remove(file.c_str());
  return !bitmap.isNull();
}

// The mask is stretched to the picture's size and replaces the picture's own alpha. A null mask
// counts as black, which makes the whole picture transparent.
void ApplyMaskAlpha(QImage& picture, const QImage& mask) {
  if (picture.isNull()) return;
  QImage stretched(picture.size(), QImage::Format_RGB32);
  stretched.fill(Qt::black);
  if (!mask.isNull()) {
    QPainter p(&stretched);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), picture.size()), mask);
  }
  // Straight alpha so that setting it keeps the colour.
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto* m = reinterpret_cast<const QRgb*>(stretched.constScanLine(y));
    // The mask's blue byte becomes the alpha: picture pixel 0xFF102030 under mask pixel 0xFF808080
    // gives 0x80102030.
    for (int x = 0; x < out.width(); ++x) o[x] = (o[x] & 0x00FFFFFF) | ((m[x] & 0xFF) << 24);
  }
  picture = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void DrawTextBlock(QImage& bitmap, const QString& text, const TextBlockStyle& style) {
  if (bitmap.isNull() || text.isEmpty()) return;
  QString lines = text;
  // Pairs go first; replacing lone carriage returns before them would turn each "\r\n" into two
  // line breaks.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));

  QPainter p(&bitmap);
  p.setFont(CaptionFont(style, style.smooth));
  p.setRenderHint(QPainter::TextAntialiasing, style.smooth);
  // Taken after the font is set, so that measuring and drawing use the same font on the same
  // device.
  const QFontMetrics fm = p.fontMetrics();
  constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop;
  const QRect measured = fm.boundingRect(QRect(0, 0, 0, 0), kFlags, lines);
  const QRect r = AnchorRect(bitmap.size(), measured.size(), style.position, style.marginY,
                             style.marginX);
  if (!style.transparent)
    p.fillRect(r.adjusted(-kBoxGrowth, -kBoxGrowth, kBoxGrowth, kBoxGrowth),
               ColorFromRef(style.backColor));

  const QColor color = ColorFromRef(style.color);
  if (style.smooth) {
    const int lineHeight = fm.size(Qt::TextSingleLine, QStringLiteral("A")).height();
    int top = r.top();
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
      // Drawing at a point takes the baseline, not the top: with ascent 15 and line height 19,
      // lines starting at top 0 have baselines 15 and 34.
      const int baseline = top + fm.ascent();
      // The shadow goes down first, so the coloured text covers it where they overlap.
      if (style.shadow) {
        p.setPen(Qt::black);
        p.drawText(r.left() + 1, baseline + 1, line);
      }
      p.setPen(color);
      p.drawText(r.left(), baseline, line);
      top += lineHeight;
    }
    return;
  }
  if (style.shadow) {
    p.setPen(Qt::black);
    p.drawText(r.translated(1, 1), kFlags, lines);
  }
  p.setPen(color);
  p.drawText(r, kFlags, lines);
}

// A bad index or an empty caption leaves the bitmap untouched.
void DrawItemCaption(int32_t index, QImage& bitmap, const Package& package) {
  if (index < 0 || size_t(index) >= package.items.size()) return;
  const ItemRecord& item = package.items[size_t(index)];
  if (item.captionText.empty()) return;
  TextBlockStyle s;
  s.color = item.captionColor;
  s.backColor = item.captionBackColor;
  s.fontName = FromLatin1(item.captionFontName);
  s.size = item.captionFontSize;
  s.style = item.captionFontStyle;
  s.marginX = item.captionMarginX;
  s.marginY = item.captionMarginY;
  s.position = item.captionPosition;
  s.transparent = item.captionTransparent != 0;
  s.smooth = item.captionSmooth != 0;
  s.shadow = item.captionShadow != 0;
  DrawTextBlock(bitmap, FromLatin1(item.captionText), s);
}

// The old logo is dropped before anything can fail, while position and margins are taken from the
// header even when no logo follows.
void Overlays::LoadLogo(const Package& package, const std::string& programFile) {
  LogoBitmap = QImage();
  const PackageHeader& h = package.header;
  LogoPosition = h.logoPosition;
  LogoMarginX = h.logoMarginX;
  LogoMarginY = h.logoMarginY;
  if (h.logoPackedSize <= 0) return;
  const std::string file = ScratchFile(kScratchLogo, h.logoExt);
  // The logo section is always zlib-packed.
  if (auto r = ExtractEntry(programFile, file, true, package.SectionStart(Section::Logo),
                            h.logoPackedSize, h.logoSize);
      !r) {
    qCInfo(lcLoad, "logo: %s", r.message().c_str());
    return;
  }
  const QImage picture = DecodePicture(file);
  if (picture.isNull()) {
    qCInfo(lcLoad, "logo cannot be decoded");
    return;
  }
  // A picture's own transparent pixels take the transparent colour, so that
  // they vanish with it (no colour gives white).
  const QColor key = ColorFromRef(h.logoTransparentColor);
  QImage logo(picture.size(), QImage::Format_RGB32);
  logo.fill(key);
  {
    QPainter p(&logo);
    p.drawImage(0, 0, picture);
  }
  if (h.logoTransparentColor != kNoTransparentColor) {
    // Every pixel is opaque here, so premultiplied pixels are the same bits.
    logo.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    // The key carries alpha 255, as do the logo's pixels, so whole values can be compared. Only
    // exact matches are cleared; a half-transparent pixel was blended with the key above and
    // normally stays as that blend.
    const QRgb transparent = key.rgb();
    for (int y = 0; y < logo.height(); ++y) {
      auto* px = reinterpret_cast<QRgb*>(logo.scanLine(y));
      for (int x = 0; x < logo.width(); ++x)
        if (px[x] == transparent) px[x] = 0;
    }
  }
  LogoBitmap = logo;
}

void Overlays::DrawLogo(QImage& bitmap) const {
  if (LogoBitmap.isNull()) return;
  DrawAnchored(bitmap, LogoBitmap, LogoPosition, LogoMarginY, LogoMarginX);
}

}  // namespace saver
