#include "slideshow/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QPainter>
#include <QSvgRenderer>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/font.h>
#include <libwmf/svg.h>
}

#include "platform/image_memory.h"
#include "platform/isolated_work.h"
#include "slideshow/item_kind.h"

namespace saver {

namespace {

// The bound every decoder keeps: no picture above 256 MiB of pixels.
constexpr std::int64_t kMaxPixels = (256ll << 20) / 4;
constexpr int kMaxSide = 1 << 16;
constexpr qsizetype kMaxSvgBytes = 64 << 20;
// The converter's child process: its address space and its time.
constexpr std::size_t kChildMemoryBytes = std::size_t(1) << 30;
constexpr int kChildSeconds = 5;
// What libwmf may hold at once; it reports a refused allocation as an error.
constexpr std::size_t kWmfMemoryBytes = std::size_t(256) << 20;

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

// A block of `count` units of `unit` bytes at `offset` lies after the fixed
// header fields and inside a record of `end` bytes. An empty block's offset
// is not looked at: the converter is given a copy where it is cleared.
bool InHeaderRecord(std::uint32_t offset, std::uint32_t count, std::uint32_t unit,
                    std::uint32_t end) {
  if (count == 0) return true;
  return offset >= 88 && offset <= end && std::uint64_t(count) * unit <= end - offset;
}

// The converter reads the header record's description and pixel format
// where the header points, without checking that they lie in the record.
bool EmfHeaderSound(const unsigned char* data, std::size_t size) {
  const std::uint32_t record = std::uint32_t(I32At(data, 4));
  if (record < 88 || record > size || record % 4 != 0) return false;
  if (!InHeaderRecord(std::uint32_t(I32At(data, 64)), std::uint32_t(I32At(data, 60)), 2, record))
    return false;
  return record < 100 ||
         InHeaderRecord(std::uint32_t(I32At(data, 92)), std::uint32_t(I32At(data, 88)), 1, record);
}

// The metafile header names the file's length in 16-bit words; a file that
// ends before that was cut short (the converter would draw what is there).
bool WmfComplete(const unsigned char* data, std::size_t size) {
  if (size < 18) return false;
  const std::size_t header = I32At(data, 0) == std::int32_t(0x9AC6CDD7) ? 22 : 0;
  if (size < header + 18) return false;
  const std::uint32_t words = std::uint32_t(I32At(data, header + 6));
  // No record is longer than the file.
  const std::uint32_t maxRecord = std::uint32_t(I32At(data, header + 12));
  return std::uint64_t(words) * 2 <= size - header && std::uint64_t(maxRecord) * 2 <= size - header;
}

// libwmf's memory, counted against one budget. Each block carries its size.
struct WmfBudget {
  std::size_t used = 0;
};
constexpr std::size_t kBlockHead = 16;

void* BudgetMalloc(void* context, std::size_t n) {
  auto* b = static_cast<WmfBudget*>(context);
  if (n > kWmfMemoryBytes - b->used) return nullptr;
  auto* p = static_cast<char*>(std::malloc(n + kBlockHead));
  if (!p) return nullptr;
  std::memcpy(p, &n, sizeof n);
  b->used += n;
  return p + kBlockHead;
}

void BudgetFree(void* context, void* mem) {
  if (!mem) return;
  char* p = static_cast<char*>(mem) - kBlockHead;
  std::size_t n;
  std::memcpy(&n, p, sizeof n);
  static_cast<WmfBudget*>(context)->used -= n;
  std::free(p);
}

void* BudgetRealloc(void* context, void* mem, std::size_t n) {
  if (!mem) return BudgetMalloc(context, n);
  auto* b = static_cast<WmfBudget*>(context);
  char* p = static_cast<char*>(mem) - kBlockHead;
  std::size_t old;
  std::memcpy(&old, p, sizeof old);
  if (n > old && n - old > kWmfMemoryBytes - b->used) return nullptr;
  auto* q = static_cast<char*>(std::realloc(p, n + kBlockHead));
  if (!q) return nullptr;
  std::memcpy(q, &n, sizeof n);
  b->used = b->used - old + n;
  return q + kBlockHead;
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

namespace {

// What a converter hands back: plain data, made without Qt, so that it can
// come from the child process.
struct Converted {
  std::string svg;
  std::int32_t width = 0, height = 0;  // own size in pixels
  double viewWidth = 0, viewHeight = 0;
};

// libwmf opens and parses a font file for every file it converts, the
// default font at least: most of a conversion's time. A thread that converts
// in its own process (the fuzz targets) keeps the faces from one file to the
// next and hands them to each new converter as found already; they live in a
// FreeType library of its own, which the converter never frees.
class WmfFaces {
 public:
  // What libwmf's own list holds fewer of than its first block: it then
  // never moves the list we filled in.
  static constexpr std::size_t kMaxFaces = 8;
  // Conversions between two fresh libraries.
  static constexpr int kUsesPerLibrary = 4096;

  ~WmfFaces() { Reset(); }
  // Right after wmf_api_create: faces come from our library, and the ones
  // kept are in the converter's list.
  void Lend(wmfAPI* api) {
    wmfFontmapData* fonts = FontmapData(api);
    if (!fonts || !fonts->cache || fonts->cache[0].name) return;
    // Now and then everything goes, whatever a converter may have opened
    // and not listed: the memory stays bounded however long the thread runs.
    if (++uses_ > kUsesPerLibrary) Reset();
    if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    if (!library_) return;
    FT_Done_FreeType(fonts->Library);  // new and empty
    fonts->Library = library_;
    std::size_t n = 0;
    for (const Face& f : faces_) {
      char* name = wmf_strdup(api, f.name.c_str());
      char* path = wmf_strdup(api, f.path.c_str());
      if (!name || !path) break;
      fonts->cache[n++] = {name, path, f.face};
    }
    fonts->cache[n] = {nullptr, nullptr, nullptr};
    lent_ = true;
  }
  // Before wmf_api_destroy: keeps what the converter opened and takes our
  // library back, so that destroying the converter leaves the faces.
  void TakeBack(wmfAPI* api) {
    if (!lent_) return;
    lent_ = false;
    wmfFontmapData* fonts = FontmapData(api);
    std::vector<FT_Face> dropped;  // a face may be listed under two names
    for (const wmfFT_CacheEntry* e = fonts->cache; e && e->name; ++e) {
      const bool known = std::any_of(faces_.begin(), faces_.end(),
                                     [&](const Face& f) { return f.face == e->face; });
      if (!e->face || known || std::find(dropped.begin(), dropped.end(), e->face) != dropped.end())
        continue;
      if (e->path && faces_.size() < kMaxFaces) {
        faces_.push_back({e->name, e->path, e->face});
      } else {
        FT_Done_Face(e->face);
        dropped.push_back(e->face);
      }
    }
    fonts->Library = nullptr;
  }

 private:
  struct Face {
    std::string name, path;
    FT_Face face;
  };
  void Reset() {
    if (library_) FT_Done_FreeType(library_);  // with every face opened in it
    library_ = nullptr;
    faces_.clear();
    uses_ = 0;
  }
  static wmfFontmapData* FontmapData(wmfAPI* api) {
    auto* data = static_cast<wmfFontData*>(api->font_data);
    return data ? static_cast<wmfFontmapData*>(data->user_data) : nullptr;
  }
  FT_Library library_ = nullptr;
  std::vector<Face> faces_;
  int uses_ = 0;
  bool lent_ = false;
};

// Only in-process conversions keep faces; a worker process starts empty.
WmfFaces* KeptFaces() {
  if (!JobsRunInProcess()) return nullptr;
  thread_local WmfFaces faces;
  return &faces;
}

bool WmfToSvg(const unsigned char* data, std::size_t size, Converted& out) {
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  WmfBudget budget;
  options.context = &budget;
  options.malloc = BudgetMalloc;
  options.realloc = BudgetRealloc;
  options.free = BudgetFree;
  const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL |
                              WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    return false;
  }
  WmfFaces* faces = KeptFaces();
  if (faces) faces->Lend(api);
  bool ok = false;
  // libwmf reads the buffer only; its interface just lacks the const.
  std::vector<unsigned char> copy(data, data + size);
  wmfD_Rect bbox{};
  unsigned int width = 0, height = 0;
  if (wmf_mem_open(api, copy.data(), long(copy.size())) == wmf_E_None &&
      wmf_scan(api, 0, &bbox) == wmf_E_None &&
      wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None && SizeAllowed(width, height)) {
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
      out.svg.assign(text, length);
      out.width = std::int32_t(width);
      out.height = std::int32_t(height);
      out.viewWidth = width;
      out.viewHeight = height;
      ok = true;
    }
    if (text) wmf_free(api, text);
  }
  if (faces) faces->TakeBack(api);
  wmf_api_destroy(api);
  return ok;
}

bool EmfToSvg(const unsigned char* data, std::size_t size, Converted& out) {
  // The frame, in 0.01 mm with both ends included, gives the own size.
  const double fw = double(I32At(data, 32)) - I32At(data, 24) + 1;
  const double fh = double(I32At(data, 36)) - I32At(data, 28) + 1;
  const double w = std::nearbyint(fw * 96 / 2540), h = std::nearbyint(fh * 96 / 2540);
  if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)) return false;
  // The converter draws in device units from the bounds' top left.
  const double bw = double(I32At(data, 16)) - I32At(data, 8) + 1;
  const double bh = double(I32At(data, 20)) - I32At(data, 12) + 1;
  if (!(bw >= 1 && bh >= 1)) return false;
  generatorOptions options{};
  options.nameSpace = const_cast<char*>("");
  options.svgDelimiter = true;
  char* text = nullptr;
  std::size_t length = 0;
  std::vector<char> copy(data, data + size);
  // Given an offset but no length, the converter reads the description up
  // to a terminator, past the file's end if there is none: no length, no
  // offset.
  auto clearOffsetIfEmpty = [&](std::size_t countAt, std::size_t offsetAt) {
    if (I32At(data, countAt) == 0) std::memset(copy.data() + offsetAt, 0, 4);
  };
  clearOffsetIfEmpty(60, 64);
  if (I32At(data, 4) >= 100) clearOffsetIfEmpty(88, 92);
  const int ok = emf2svg(copy.data(), copy.size(), &text, &length, &options);
  const bool good = ok && text && length > 0 && length <= std::size_t(kMaxSvgBytes);
  if (good) {
    out.svg.assign(text, length);
    out.width = std::int32_t(w);
    out.height = std::int32_t(h);
    out.viewWidth = bw;
    out.viewHeight = bh;
  }
  std::free(text);
  return good;
}

void Append(std::string& s, const void* p, std::size_t n) {
  s.append(static_cast<const char*>(p), n);
}

// The converters' results, passed back from the worker as bytes.
bool Serialised(const Converted& c, std::string& out) {
  const std::uint64_t length = c.svg.size();
  out.clear();
  Append(out, &c.width, sizeof c.width);
  Append(out, &c.height, sizeof c.height);
  Append(out, &c.viewWidth, sizeof c.viewWidth);
  Append(out, &c.viewHeight, sizeof c.viewHeight);
  Append(out, &length, sizeof length);
  out += c.svg;
  return true;
}

bool WmfJob(const unsigned char* data, std::size_t size, std::string& out) {
  Converted c;
  return WmfToSvg(data, size, c) && Serialised(c, out);
}

bool EmfJob(const unsigned char* data, std::size_t size, std::string& out) {
  Converted c;
  return EmfToSvg(data, size, c) && Serialised(c, out);
}

constexpr std::size_t kConvertedHead = 2 * sizeof(std::int32_t) + 2 * sizeof(double) +
                                       sizeof(std::uint64_t);

bool ParseConverted(const std::string& bytes, Converted& out) {
  if (bytes.size() < kConvertedHead) return false;
  const char* p = bytes.data();
  std::uint64_t length = 0;
  std::memcpy(&out.width, p, sizeof out.width);
  std::memcpy(&out.height, p + 4, sizeof out.height);
  std::memcpy(&out.viewWidth, p + 8, sizeof out.viewWidth);
  std::memcpy(&out.viewHeight, p + 16, sizeof out.viewHeight);
  std::memcpy(&length, p + 24, sizeof length);
  if (length != bytes.size() - kConvertedHead) return false;
  out.svg.assign(p + kConvertedHead, std::size_t(length));
  return true;
}

// Both converters are old C code that trusts its input: a damaged file can
// make them read or write out of bounds, so they run isolated, where the
// worst such a file does is fail.
bool ConvertIsolated(IsolatedJob job, const unsigned char* data, std::size_t size, Converted& out) {
  IsolationLimits limits;
  limits.maxOutput = std::size_t(kMaxSvgBytes) + kConvertedHead;
  limits.seconds = kChildSeconds;
  limits.memoryBytes = kChildMemoryBytes;
  std::string bytes;
  return RunIsolated(job, data, size, limits, bytes) && ParseConverted(bytes, out);
}

MetafileDrawing Drawing(const Converted& c) {
  MetafileDrawing d;
  d.svg = QByteArray(c.svg.data(), qsizetype(c.svg.size()));
  d.size = QSize(c.width, c.height);
  d.viewBox = QRectF(0, 0, c.viewWidth, c.viewHeight);
  return Checked(d);
}

}  // namespace

MetafileDrawing ConvertWmf(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size > kMaxMetafileBytes || !WmfComplete(data, size)) return {};
  Converted c;
  if (!ConvertIsolated(WmfJob, data, size, c)) return {};
  return Drawing(c);
}

MetafileDrawing ConvertEmf(const unsigned char* data, std::size_t size) {
  if (data == nullptr || !LooksLikeEmf(data, size) || size > kMaxMetafileBytes ||
      !EmfHeaderSound(data, size))
    return {};
  // The header gives the file's length: a shorter file was cut.
  if (std::uint64_t(std::uint32_t(I32At(data, 48))) > size) return {};
  Converted c;
  if (!ConvertIsolated(EmfJob, data, size, c)) return {};
  return Drawing(c);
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
