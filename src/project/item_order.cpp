#include "project/item_order.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <vector>

namespace saver {
namespace {

// The EXIF block (TIFF layout) of an APP1 segment, bounds checked at every read.
class Tiff {
 public:
  Tiff(const uint8_t* data, size_t size) : d_(data), n_(size) {}

  bool Begin() {
    if (n_ < 8) return false;
    if (d_[0] == 'I' && d_[1] == 'I')
      little_ = true;
    else if (d_[0] == 'M' && d_[1] == 'M')
      little_ = false;
    else
      return false;
    return U16(2) == 42;
  }
  uint32_t FirstIfd() const { return U32(4); }

  // The value offset (or inline value) of `tag` in the directory at `ifd`,
  // and its count.
  std::optional<std::pair<uint32_t, uint32_t>> Find(uint32_t ifd, uint16_t tag) const {
    if (ifd > n_ || n_ - ifd < 2) return std::nullopt;
    const uint32_t count = U16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = size_t(ifd) + 2 + size_t(i) * 12;
      if (at + 12 > n_) return std::nullopt;
      if (U16(at) == tag) return std::make_pair(U32(at + 8), U32(at + 4));
    }
    return std::nullopt;
  }

  std::optional<std::string> Ascii(uint32_t offset, uint32_t count) const {
    if (offset > n_ || count > n_ - offset) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(d_ + offset), count);
  }

 private:
  uint32_t U16(size_t at) const {
    if (at + 2 > n_) return 0;
    return little_ ? d_[at] | d_[at + 1] << 8 : d_[at] << 8 | d_[at + 1];
  }
  uint32_t U32(size_t at) const {
    if (at + 4 > n_) return 0;
    return little_ ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
  }

  const uint8_t* d_;
  size_t n_;
  bool little_ = true;
};

constexpr uint16_t kExifIfdTag = 0x8769;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;

std::optional<QDateTime> DateInExif(const uint8_t* data, size_t size) {
  Tiff t(data, size);
  if (!t.Begin()) return std::nullopt;
  const auto exif = t.Find(t.FirstIfd(), kExifIfdTag);
  if (!exif) return std::nullopt;
  const auto date = t.Find(exif->first, kDateTimeOriginalTag);
  // "YYYY:MM:DD HH:MM:SS" and its NUL: never inline.
  if (!date || date->second < 19) return std::nullopt;
  const auto text = t.Ascii(date->first, 19);
  if (!text) return std::nullopt;
  const QDateTime when = QDateTime::fromString(QString::fromLatin1(text->data(), 19),
                                               "yyyy:MM:dd HH:mm:ss");
  if (!when.isValid()) return std::nullopt;
  return when;
}

}  // namespace

std::optional<QDateTime> ExifDateTaken(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  // The markers up to the picture data; the EXIF segment comes first in practice.
  size_t at = 2;
  while (at + 4 <= size && data[at] == 0xFF) {
    const uint8_t marker = data[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // picture data or the end
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || at + 2 + length > size) break;
    const uint8_t* body = data + at + 4;
    const size_t bodySize = length - 2;
    static const char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker == 0xE1 && bodySize > 6 && std::equal(kExif, kExif + 6, body))
      if (auto when = DateInExif(body + 6, bodySize - 6)) return when;
    at += 2 + length;
  }
  return std::nullopt;
}

QDateTime DateTaken(const std::string& file) {
  const QString path = QString::fromStdString(file);
  QFile f(path);
  if (f.open(QIODevice::ReadOnly)) {
    // An APP1 segment is at most 64 KiB and comes before the picture data.
    const QByteArray head = f.read(128 * 1024);
    if (auto when = ExifDateTaken(reinterpret_cast<const uint8_t*>(head.constData()),
                                  size_t(head.size())))
      return *when;
  }
  return QFileInfo(path).lastModified();
}

int CompareNames(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    if (std::isdigit(ca) && std::isdigit(cb)) {
      // Digit runs by value: skip leading zeros, then the longer run is larger.
      size_t ea = i, eb = j;
      while (ea < a.size() && std::isdigit(static_cast<unsigned char>(a[ea]))) ++ea;
      while (eb < b.size() && std::isdigit(static_cast<unsigned char>(b[eb]))) ++eb;
      size_t za = i, zb = j;
      while (za + 1 < ea && a[za] == '0') ++za;
      while (zb + 1 < eb && b[zb] == '0') ++zb;
      if (ea - za != eb - zb) return ea - za < eb - zb ? -1 : 1;
      if (const int c = a.compare(za, ea - za, b, zb, eb - zb); c != 0) return c < 0 ? -1 : 1;
      i = ea;
      j = eb;
      continue;
    }
    const int la = std::tolower(ca), lb = std::tolower(cb);
    if (la != lb) return la < lb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // The same to a reader: the plain bytes decide, so the order is total.
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

}  // namespace saver
