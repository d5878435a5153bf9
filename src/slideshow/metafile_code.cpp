// The libraries' side of metafiles: libwmf and libemf2svg turn a metafile
// into SVG, QtSvg draws it. Built into the plug-in saver-metafile.so (and
// linked straight into the fuzz targets); nothing here checks more than
// what the converters need, the program checks the rest.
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

#include "slideshow/metafile_plugin.h"

namespace saver {

namespace {

// What libwmf may hold at once; it reports a refused allocation as an error.
constexpr std::size_t kWmfMemoryBytes = std::size_t(256) << 20;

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

bool WmfToSvg(const unsigned char* data, std::size_t size, ConvertedMetafile& out,
              WmfFaces* faces) {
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
  if (faces) faces->Lend(api);
  bool ok = false;
  // libwmf reads the buffer only; its interface just lacks the const.
  std::vector<unsigned char> copy(data, data + size);
  wmfD_Rect bbox{};
  unsigned int width = 0, height = 0;
  if (wmf_mem_open(api, copy.data(), long(copy.size())) == wmf_E_None &&
      wmf_scan(api, 0, &bbox) == wmf_E_None &&
      wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None &&
      MetafileSizeAllowed(width, height)) {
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
    if (played && text && length > 0 && length <= kMaxMetafileSvgBytes) {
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

bool EmfToSvg(const unsigned char* data, std::size_t size, ConvertedMetafile& out) {
  // The frame, in 0.01 mm with both ends included, gives the own size.
  const double fw = double(MetafileI32(data, 32)) - MetafileI32(data, 24) + 1;
  const double fh = double(MetafileI32(data, 36)) - MetafileI32(data, 28) + 1;
  const double w = std::nearbyint(fw * 96 / 2540), h = std::nearbyint(fh * 96 / 2540);
  if (!(w >= 1 && h >= 1 && w <= kMaxMetafileSide && h <= kMaxMetafileSide)) return false;
  // The converter draws in device units from the bounds' top left.
  const double bw = double(MetafileI32(data, 16)) - MetafileI32(data, 8) + 1;
  const double bh = double(MetafileI32(data, 20)) - MetafileI32(data, 12) + 1;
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
    if (MetafileI32(data, countAt) == 0) std::memset(copy.data() + offsetAt, 0, 4);
  };
  clearOffsetIfEmpty(60, 64);
  if (MetafileI32(data, 4) >= 100) clearOffsetIfEmpty(88, 92);
  const int ok = emf2svg(copy.data(), copy.size(), &text, &length, &options);
  const bool good = ok && text && length > 0 && length <= kMaxMetafileSvgBytes;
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

bool WmfJob(const unsigned char* data, std::size_t size, std::string& out) {
  ConvertedMetafile c;
  if (!WmfToSvg(data, size, c, nullptr)) return false;
  out = c.Bytes();
  return true;
}

// A thread that converts in its own process (the fuzz targets) keeps the
// faces; a worker process starts empty.
bool WmfJobKeepingFonts(const unsigned char* data, std::size_t size, std::string& out) {
  thread_local WmfFaces faces;
  ConvertedMetafile c;
  if (!WmfToSvg(data, size, c, &faces)) return false;
  out = c.Bytes();
  return true;
}

bool EmfJob(const unsigned char* data, std::size_t size, std::string& out) {
  ConvertedMetafile c;
  if (!EmfToSvg(data, size, c)) return false;
  out = c.Bytes();
  return true;
}

bool DrawSvg(const QByteArray& svg, const QRectF& viewBox, QImage& into) {
  QSvgRenderer renderer;
  if (!renderer.load(svg) || !renderer.isValid()) return false;
  renderer.setViewBox(viewBox);
  renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
  QPainter painter(&into);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(into.size())));
  painter.end();
  return true;
}

}  // namespace

const MetafileCode& LinkedMetafileCode() {
  static const MetafileCode code{WmfJob, WmfJobKeepingFonts, EmfJob, DrawSvg};
  return code;
}

}  // namespace saver
