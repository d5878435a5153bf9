#include "slideshow/metafile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QPainter>
#include <QSvgRenderer>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

#include "platform/image_memory.h"
#include "slideshow/item_kind.h"

namespace saver {

namespace {

// The bound every decoder keeps: no picture above 256 MiB of pixels.
constexpr std::int64_t kMaxPixels = (256ll << 20) / 4;
constexpr int kMaxSide = 1 << 16;
constexpr qsizetype kMaxSvgBytes = 64 << 20;

bool SizeAllowed(std::int64_t w, std::int64_t h) {
  return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

// Drawing time grows with the number of shapes; a file made of nothing but
// shapes is refused past a count no real picture comes near.
bool ElementCountAllowed(const QByteArray& svg) {
  int elements = 0;
  const char* p = svg.constData();
  const char* end = p + svg.size();
  while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr) {
    ++p;
    if (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) &&
        ++elements > kMaxMetafileElements)
      return false;
  }
  return elements > 0;
}

std::int32_t I32At(const unsigned char* d, std::size_t at) {
  return std::int32_t(std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 |
                      std::uint32_t(d[at + 2]) << 16 | std::uint32_t(d[at + 3]) << 24);
}

bool LooksLikeEmf(const unsigned char* data, std::size_t size) {
  return size >= 88 && I32At(data, 0) == 1 && I32At(data, 40) == 0x464D4520;
}

// The metafile header names the file's length in 16-bit words; a file that
// ends before that was cut short (the converter would draw what is there).
bool WmfComplete(const unsigned char* data, std::size_t size) {
  const std::size_t header = I32At(data, 0) == std::int32_t(0x9AC6CDD7) ? 22 : 0;
  if (size < header + 18) return false;
  const std::uint32_t words = std::uint32_t(I32At(data, header + 6));
  return std::uint64_t(words) * 2 <= size - header;
}

MetafileDrawing Checked(MetafileDrawing d) {
  if (!SizeAllowed(d.size.width(), d.size.height()) || d.svg.size() > kMaxSvgBytes ||
      !d.viewBox.isValid() || !ElementCountAllowed(d.svg))
    return {};
  return d;
}

}  // namespace

bool IsMetafileExtension(std::string_view extension) {
  const std::string e = UpperCase(extension);
  return e == ".WMF" || e == ".EMF";
}

MetafileDrawing ConvertWmf(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size > kMaxMetafileBytes || !WmfComplete(data, size)) return {};
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    return {};
  }
  MetafileDrawing out;
  // libwmf reads the buffer only; its interface just lacks the const.
  std::vector<unsigned char> copy(data, data + size);
  wmfD_Rect bbox{};
  unsigned int width = 0, height = 0;
  if (wmf_mem_open(api, copy.data(), long(copy.size())) == wmf_E_None &&
      wmf_scan(api, 0, &bbox) == wmf_E_None &&
      wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None &&
      SizeAllowed(width, height)) {
    wmf_svg_t* svg = WMF_SVG_GetData(api);
    svg->out = wmf_stream_create(api, nullptr);
    svg->Description = const_cast<char*>("");
    svg->bbox = bbox;
    svg->width = width;
    svg->height = height;
    const bool played = svg->out && wmf_play(api, 0, &bbox) == wmf_E_None;
    char* text = nullptr;
    unsigned long length = 0;
    if (svg->out) wmf_stream_destroy(api, svg->out, &text, &length);
    if (played && text && length > 0 && length <= static_cast<unsigned long>(kMaxSvgBytes)) {
      out.svg = QByteArray(text, qsizetype(length));
      out.size = QSize(int(width), int(height));
      out.viewBox = QRectF(0, 0, width, height);
    }
    if (text) wmf_free(api, text);
  }
  wmf_api_destroy(api);
  return Checked(out);
}

MetafileDrawing ConvertEmf(const unsigned char* data, std::size_t size) {
  if (data == nullptr || !LooksLikeEmf(data, size) || size > kMaxMetafileBytes) return {};
  // The header gives the file's length: a shorter file was cut.
  if (std::uint64_t(std::uint32_t(I32At(data, 48))) > size) return {};
  // The frame, in 0.01 mm with both ends included, gives the own size.
  const double fw = double(I32At(data, 32)) - I32At(data, 24) + 1;
  const double fh = double(I32At(data, 36)) - I32At(data, 28) + 1;
  const double w = std::nearbyint(fw * 96 / 2540), h = std::nearbyint(fh * 96 / 2540);
  if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)) return {};
  // The converter draws in device units from the bounds' top left.
  const double bw = double(I32At(data, 16)) - I32At(data, 8) + 1;
  const double bh = double(I32At(data, 20)) - I32At(data, 12) + 1;
  generatorOptions options{};
  options.nameSpace = const_cast<char*>("");
  options.svgDelimiter = true;
  char* text = nullptr;
  std::size_t length = 0;
  std::vector<char> copy(data, data + size);
  const int ok = emf2svg(copy.data(), copy.size(), &text, &length, &options);
  MetafileDrawing out;
  if (ok && text && length > 0 && length <= std::size_t(kMaxSvgBytes) && bw >= 1 && bh >= 1) {
    out.svg = QByteArray(text, qsizetype(length));
    out.size = QSize(int(w), int(h));
    out.viewBox = QRectF(0, 0, bw, bh);
  }
  std::free(text);
  return Checked(out);
}

MetafileDrawing ConvertMetafile(const unsigned char* data, std::size_t size) {
  return LooksLikeEmf(data, size) ? ConvertEmf(data, size) : ConvertWmf(data, size);
}

QImage RenderMetafile(const MetafileDrawing& drawing, QSize size) {
  if (drawing.svg.isEmpty() || !SizeAllowed(size.width(), size.height())) return {};
  QSvgRenderer renderer;
  if (!renderer.load(drawing.svg) || !renderer.isValid()) return {};
  renderer.setViewBox(drawing.viewBox);
  renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
  QImage image = NewImage(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  painter.end();
  return image;
}

QImage DecodeMetafile(const unsigned char* data, std::size_t size, const SizeWanted& wanted,
                      QSize* fullSize) {
  const MetafileDrawing drawing = ConvertMetafile(data, size);
  if (drawing.size.isEmpty()) return {};
  QSize at = wanted ? wanted(drawing.size) : QSize();
  if (!at.isValid() || at.isEmpty()) at = drawing.size;
  QImage picture = ToDrawFormat(RenderMetafile(drawing, at));
  if (picture.isNull()) return {};
  if (fullSize) *fullSize = drawing.size;
  return picture;
}

}  // namespace saver
