#include "slideshow/metafile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/image_memory.h"
#include "platform/isolated_work.h"
#include "platform/plugin_file.h"
#include "slideshow/item_kind.h"
#include "slideshow/metafile_plugin.h"

namespace saver {

namespace {

constexpr qsizetype kMaxSvgBytes = qsizetype(kMaxMetafileSvgBytes);
// The converter's child process: its address space and its time.
constexpr std::size_t kChildMemoryBytes = std::size_t(1) << 30;
constexpr int kChildSeconds = 5;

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

bool LooksLikeEmf(const unsigned char* data, std::size_t size) {
  return size >= 88 && MetafileI32(data, 0) == 1 && MetafileI32(data, 40) == 0x464D4520;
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
  const std::uint32_t record = std::uint32_t(MetafileI32(data, 4));
  if (record < 88 || record > size || record % 4 != 0) return false;
  if (!InHeaderRecord(std::uint32_t(MetafileI32(data, 64)), std::uint32_t(MetafileI32(data, 60)), 2,
                      record))
    return false;
  return record < 100 || InHeaderRecord(std::uint32_t(MetafileI32(data, 92)),
                                        std::uint32_t(MetafileI32(data, 88)), 1, record);
}

// The metafile header names the file's length in 16-bit words; a file that
// ends before that was cut short (the converter would draw what is there).
bool WmfComplete(const unsigned char* data, std::size_t size) {
  if (size < 18) return false;
  const std::size_t header = MetafileI32(data, 0) == std::int32_t(0x9AC6CDD7) ? 22 : 0;
  if (size < header + 18) return false;
  const std::uint32_t words = std::uint32_t(MetafileI32(data, header + 6));
  // No record is longer than the file.
  const std::uint32_t maxRecord = std::uint32_t(MetafileI32(data, header + 12));
  return std::uint64_t(words) * 2 <= size - header && std::uint64_t(maxRecord) * 2 <= size - header;
}

MetafileDrawing Checked(MetafileDrawing d) {
  if (!MetafileSizeAllowed(d.size.width(), d.size.height()) || d.svg.size() > kMaxSvgBytes ||
      !d.viewBox.isValid() || !ElementCountAllowed(d.svg))
    return {};
  return d;
}

// Where the converters come from: the plug-in, opened at the first metafile
// (the program then maps its libraries only for a show that has one), or
// code put in its place.
class CodeSource {
 public:
  static CodeSource& Get() {
    static CodeSource source;
    return source;
  }
  const MetafileCode* Code() {
    std::lock_guard lock(m_);
    if (!chosen_) {
      code_ = OpenMetafilePlugin(MetafilePluginPlaces());
      chosen_ = true;
    }
    return code_;
  }
  void Use(const MetafileCode* code) {
    std::lock_guard lock(m_);
    code_ = code;
    chosen_ = true;
  }

 private:
  std::mutex m_;
  bool chosen_ = false;
  const MetafileCode* code_ = nullptr;
};

const MetafileCode* Code() {
  const MetafileCode* code = CodeSource::Get().Code();
  if (!code)
    std::fprintf(stderr,
                 "saver: a metafile picture cannot be shown: the plug-in saver-metafile.so "
                 "was not found\n");
  return code;
}

}  // namespace

std::vector<std::string> MetafilePluginPlaces() {
  return PluginPlaces("saver-metafile.so", SAVER_METAFILE_PLUGIN_BUILT);
}

const MetafileCode* OpenMetafilePlugin(const std::vector<std::string>& places) {
  const auto code = reinterpret_cast<SaverMetafileCodeFn>(OpenPlugin(
      places, "SaverMetafilePluginVersion", kMetafilePluginVersion, "SaverMetafileCode"));
  if (!code) return nullptr;
  // Its converters run in the isolated helper, and a helper forked before
  // this load lacks them.
  RefreshIsolatedHelper();
  return code();
}

void UseMetafileCode(const MetafileCode* code) { CodeSource::Get().Use(code); }

bool IsMetafileExtension(std::string_view extension) {
  const std::string e = UpperCase(extension);
  return e == ".WMF" || e == ".EMF";
}

namespace {

// Both converters are old C code that trusts its input: a damaged file can
// make them read or write out of bounds, so they run isolated, where the
// worst such a file does is fail.
MetafileDrawing ConvertIsolated(IsolatedJob job, const unsigned char* data, std::size_t size) {
  IsolationLimits limits;
  limits.maxOutput = kMaxMetafileSvgBytes + ConvertedMetafile::kHead;
  limits.seconds = kChildSeconds;
  limits.memoryBytes = kChildMemoryBytes;
  std::string bytes;
  ConvertedMetafile c;
  if (!RunIsolated(job, data, size, limits, bytes) || !c.Read(bytes)) return {};
  MetafileDrawing d;
  d.svg = QByteArray(c.svg.data(), qsizetype(c.svg.size()));
  d.size = QSize(c.width, c.height);
  d.viewBox = QRectF(0, 0, c.viewWidth, c.viewHeight);
  return Checked(d);
}

}  // namespace

MetafileDrawing ConvertWmf(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size > kMaxMetafileBytes || !WmfComplete(data, size)) return {};
  const MetafileCode* code = Code();
  if (!code) return {};
  // Only a conversion in this process keeps libwmf's fonts for the next.
  return ConvertIsolated(JobsRunInProcess() ? code->wmfKeepingFonts : code->wmf, data, size);
}

MetafileDrawing ConvertEmf(const unsigned char* data, std::size_t size) {
  if (data == nullptr || !LooksLikeEmf(data, size) || size > kMaxMetafileBytes ||
      !EmfHeaderSound(data, size))
    return {};
  // The header gives the file's length: a shorter file was cut.
  if (std::uint64_t(std::uint32_t(MetafileI32(data, 48))) > size) return {};
  const MetafileCode* code = Code();
  if (!code) return {};
  return ConvertIsolated(code->emf, data, size);
}

MetafileDrawing ConvertMetafile(const unsigned char* data, std::size_t size) {
  return LooksLikeEmf(data, size) ? ConvertEmf(data, size) : ConvertWmf(data, size);
}

QImage RenderMetafile(const MetafileDrawing& drawing, QSize size) {
  if (drawing.svg.isEmpty() || !MetafileSizeAllowed(size.width(), size.height())) return {};
  const MetafileCode* code = Code();
  if (!code) return {};
  QImage image = NewImage(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  if (!code->drawSvg(drawing.svg, drawing.viewBox, image)) return {};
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
