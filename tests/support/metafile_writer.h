// Small Windows metafiles made record by record: enough to draw filled
// rectangles and polygons in known colours, as placeable or plain WMF and
// as EMF.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QRect>

namespace saver::test {

using MetafileBytes = std::vector<unsigned char>;

namespace detail {
inline void Put16(MetafileBytes& b, int v) {
  b.push_back(uint8_t(v & 0xFF));
  b.push_back(uint8_t((v >> 8) & 0xFF));
}
inline void Put32(MetafileBytes& b, int64_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t((uint64_t(v) >> (8 * i)) & 0xFF));
}
inline void Set32(MetafileBytes& b, size_t at, int64_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t((uint64_t(v) >> (8 * i)) & 0xFF);
}
inline uint32_t ColorRef(QColor c) {
  return uint32_t(c.red() | (c.green() << 8) | (c.blue() << 16));
}
}  // namespace detail

// A 16-bit metafile in logical units, window origin 0,0 and extent `size`.
class WmfWriter {
 public:
  explicit WmfWriter(QSize size) : size_(size) {
    Record(0x020B, {0, 0});                         // SETWINDOWORG y, x
    Record(0x020C, {size.height(), size.width()});  // SETWINDOWEXT y, x
    Record(0x02FA, {5, 0, 0, 0, 0});                // CREATEPENINDIRECT: null pen
    Record(0x012D, {0});                            // SELECTOBJECT 0
    objects_ = 1;
  }
  WmfWriter& FillRect(QRect r, QColor c) {
    Brush(c);
    Record(0x041B, {r.bottom() + 1, r.right() + 1, r.top(), r.left()});  // RECTANGLE
    return *this;
  }
  WmfWriter& Polygon(std::initializer_list<QPoint> points, QColor c) {
    Brush(c);
    std::vector<int> p{int(points.size())};
    for (QPoint q : points) {
      p.push_back(q.x());
      p.push_back(q.y());
    }
    Record(0x0324, p);
    return *this;
  }
  // Text at `at` (its top left) in the font named `face`, `height` units high.
  WmfWriter& Text(QPoint at, std::string_view text, std::string_view face, int height,
                  int weight = 400) {
    // LOGFONT: height, width, escapement, orientation, weight, eight bytes
    // of style (none), then the face name in 32 bytes.
    std::vector<int> font{-height, 0, 0, 0, weight, 0, 0, 0, 0};
    char name[32] = {};
    face.copy(name, sizeof name - 1);
    for (size_t i = 0; i < sizeof name; i += 2)
      font.push_back(uint8_t(name[i]) | uint8_t(name[i + 1]) << 8);
    Record(0x02FB, font);  // CREATEFONTINDIRECT, into the free slot 1
    Record(0x012D, {1});
    if (!slotOneUsed_) ++objects_;
    slotOneUsed_ = true;
    std::vector<int> out{int(text.size())};
    for (size_t i = 0; i < text.size(); i += 2)
      out.push_back(uint8_t(text[i]) | (i + 1 < text.size() ? uint8_t(text[i + 1]) << 8 : 0));
    out.push_back(at.y());
    out.push_back(at.x());
    Record(0x0521, out);  // TEXTOUT
    return *this;
  }
  // placeable: with the 22-byte header that gives the frame and units per inch.
  MetafileBytes Bytes(bool placeable, int unitsPerInch = 96) const {
    MetafileBytes out;
    if (placeable) {
      using detail::Put16;
      const int words[] = {int(0xCDD7),    int(0x9AC6),  0, 0, 0, size_.width(),
                           size_.height(), unitsPerInch, 0, 0};
      int sum = 0;
      for (int w : words) {
        Put16(out, w);
        sum ^= w;
      }
      Put16(out, sum);
    }
    MetafileBytes body = records_;
    detail::Put32(body, 3);  // EOF
    detail::Put16(body, 0);
    const size_t words = (18 + body.size()) / 2;
    detail::Put16(out, 1);  // memory metafile
    detail::Put16(out, 9);
    detail::Put16(out, 0x0300);
    detail::Put32(out, int64_t(words));
    detail::Put16(out, objects_ + 1);
    detail::Put32(out, int64_t(maxRecord_));
    detail::Put16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

 private:
  void Brush(QColor c) {
    const uint32_t ref = detail::ColorRef(c);
    // Every brush is deleted after use, so the new one takes the free slot 1.
    Record(0x02FC, {0, int(ref & 0xFFFF), int(ref >> 16), 0});  // CREATEBRUSHINDIRECT
    Record(0x012D, {1});
    if (slotOneUsed_) return;
    slotOneUsed_ = true;
    ++objects_;
  }
  void Record(int function, const std::vector<int>& params) {
    const size_t words = 3 + params.size();
    maxRecord_ = std::max(maxRecord_, words);
    detail::Put32(records_, int64_t(words));
    detail::Put16(records_, function);
    for (int p : params) detail::Put16(records_, p);
    if (function == 0x041B || function == 0x0324 || function == 0x0521) {
      detail::Put32(records_, 4);  // DELETEOBJECT 1: the slot is free again
      detail::Put16(records_, 0x01F0);
      detail::Put16(records_, 1);
    }
  }
  QSize size_;
  MetafileBytes records_;
  size_t maxRecord_ = 9;
  int objects_ = 0;
  bool slotOneUsed_ = false;
};

// An enhanced metafile whose frame is `size` pixels at 96 dots per inch,
// drawn in device units 1:1.
class EmfWriter {
 public:
  explicit EmfWriter(QSize size, QSize frameOverride = QSize()) : size_(size) {
    using detail::Put32;
    Put32(b_, 1);  // EMR_HEADER
    Put32(b_, 108);
    Put32(b_, 0), Put32(b_, 0), Put32(b_, size.width() - 1), Put32(b_, size.height() - 1);
    // The frame in 0.01 mm, inclusive.
    const QSize frame = frameOverride.isValid() ? frameOverride : size;
    Put32(b_, 0), Put32(b_, 0);
    auto hundredths = [](int px) {
      return std::min<int64_t>(int64_t(px) * 2540 / 96, INT32_MAX) - 1;
    };
    Put32(b_, hundredths(frame.width())), Put32(b_, hundredths(frame.height()));
    Put32(b_, 0x464D4520);
    Put32(b_, 0x10000);
    Put32(b_, 0);  // bytes, set at the end
    Put32(b_, 0);  // records, set at the end
    detail::Put16(b_, 2);
    detail::Put16(b_, 0);
    Put32(b_, 0), Put32(b_, 0), Put32(b_, 0);
    Put32(b_, 1920), Put32(b_, 1080);  // reference device in pixels
    Put32(b_, 508), Put32(b_, 286);    // and in millimetres (96 dpi)
    Put32(b_, 0), Put32(b_, 0), Put32(b_, 0);
    Put32(b_, 508000), Put32(b_, 285750);
    records_ = 1;
    Record(37, {int64_t(0x80000008)});  // SELECTOBJECT NULL_PEN
  }
  EmfWriter& FillRect(QRect r, QColor c) {
    Brush(c);
    Record(43, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});  // RECTANGLE
    return *this;
  }
  EmfWriter& Polygon(std::initializer_list<QPoint> points, QColor c) {
    Brush(c);
    int l = 1 << 30, t = 1 << 30, r = -(1 << 30), btm = -(1 << 30);
    for (QPoint q : points) {
      l = std::min(l, q.x()), t = std::min(t, q.y());
      r = std::max(r, q.x()), btm = std::max(btm, q.y());
    }
    std::vector<int64_t> p{l, t, r, btm, int64_t(points.size())};
    for (QPoint q : points) {
      p.push_back(q.x());
      p.push_back(q.y());
    }
    Record(3, p);  // POLYGON
    return *this;
  }
  MetafileBytes Bytes() const {
    MetafileBytes out = b_;
    detail::Put32(out, 14);  // EOF
    detail::Put32(out, 20);
    detail::Put32(out, 0);
    detail::Put32(out, 16);
    detail::Put32(out, 20);
    detail::Set32(out, 48, int64_t(out.size()));
    detail::Set32(out, 52, records_ + 1);
    return out;
  }

 private:
  void Brush(QColor c) {
    Record(39, {1, 0, int64_t(detail::ColorRef(c)), 0});  // CREATEBRUSHINDIRECT 1, solid
    Record(37, {1});                                      // SELECTOBJECT 1
  }
  void Record(int type, const std::vector<int64_t>& params) {
    detail::Put32(b_, type);
    detail::Put32(b_, int64_t(8 + 4 * params.size()));
    for (int64_t p : params) detail::Put32(b_, p);
    ++records_;
    if (type == 43 || type == 3) {
      detail::Put32(b_, 40);  // DELETEOBJECT 1
      detail::Put32(b_, 12);
      detail::Put32(b_, 1);
      ++records_;
    }
  }
  QSize size_;
  MetafileBytes b_;
  int64_t records_ = 0;
};

}  // namespace saver::test
