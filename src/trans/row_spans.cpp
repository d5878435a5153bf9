/*
 * Keeps a set of pixels as runs per row, fills shapes into it, and turns the difference between
 * two sets into pixel copies. The Add methods append clipped runs and clear normalized_; sorting
 * and merging wait until Row, Invert or ToRegion needs them. A frame runs Reset, the Add calls and
 * perhaps Invert; NewlyCovered then lists the runs to paint, ChangedArea bounds them for the
 * display and CopyRuns moves the pixels. Reset has to come first, because it sizes the rows that
 * the Add methods index.
 */
#include "trans/row_spans.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cstring>

namespace saver {
namespace {

// ceil(a / b) for b > 0.
int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); }

}  // namespace

void RowSpans::Reset(int32_t width, int32_t height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Clearing rows instead of rebuilding them keeps their storage, so frames of one size rarely
  // allocate.
  if (rows_.size() != size_t(height_)) rows_.resize(size_t(height_));
  for (auto& row : rows_) row.clear();
  normalized_ = true;
}

void RowSpans::AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  left = std::max(left, 0);
  right = std::min(right, width_);
  top = std::max(top, 0);
  bottom = std::min(bottom, height_);
  if (left >= right || top >= bottom) return;
  for (int32_t y = top; y < bottom; ++y) rows_[size_t(y)].push_back({left, right});
  normalized_ = false;
}

// The scan conversion regions use: an edge from (x1, y1) down to (x2, y2)
// crosses rows y1 to y2 - 1, at x1 + ceil((y - y1) * (x2 - x1) / (y2 - y1))
// on row y (what its stepped line gives); flat edges cross none. Each row's
// crossings, sorted, pair into runs [a, b).
void RowSpans::AddPolygon(std::span<const QPoint> points) {
  const size_t n = points.size();
  if (n < 3 || height_ <= 0) return;
  int32_t ymin = INT32_MAX, ymax = INT32_MIN;
  for (const QPoint& p : points) {
    ymin = std::min(ymin, p.y());
    ymax = std::max(ymax, p.y());
  }
  // Only rows are clipped here. Columns wait until crossings are paired, since one left of the
  // picture still opens a run.
  const int32_t y0 = std::max(ymin, 0), y1 = std::min(ymax, height_);
  if (y0 >= y1) return;
  const size_t rows = size_t(y1 - y0);
  // How many edges begin and end on each row, then where each row's
  // crossings start.
  std::vector<int32_t>& start = rowStart_;
  start.assign(rows + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    const QPoint& a = points[k == 0 ? n - 1 : k - 1];
    const QPoint& b = points[k];
    if (a.y() == b.y()) continue;
    const int32_t from = std::max(std::min(a.y(), b.y()), y0);
    const int32_t to = std::min(std::max(a.y(), b.y()), y1);
    if (from >= to) continue;
    // Marks +1 where an edge enters and -1 on the row after its last; that can be y1, hence the
    // extra entry.
    ++start[size_t(from - y0)];
    --start[size_t(to - y0)];
  }
  int32_t running = 0, total = 0;
  // Running sums turn the marks into offsets. The triangle (0,0), (0,4), (4,0) has marks 2, 0, 0,
  // 0, -2, which become 0, 2, 4, 6 and a total of 8.
  for (size_t r = 0; r < rows; ++r) {
    running += start[r];
    start[r] = total;
    total += running;
  }
  start[rows] = total;
  crossings_.resize(size_t(total));
  // The cursors advance in a copy because start must still bound each row's crossings for the
  // pairing below.
  fill_.assign(start.begin(), start.end());
  for (size_t k = 0; k < n; ++k) {
    const QPoint& a = points[k == 0 ? n - 1 : k - 1];
    const QPoint& b = points[k];
    if (a.y() == b.y()) continue;
    const QPoint& top = a.y() < b.y() ? a : b;
    const QPoint& bottom = a.y() < b.y() ? b : a;
    const int32_t from = std::max(top.y(), y0), to = std::min(bottom.y(), y1);
    const int64_t dx = int64_t(bottom.x()) - top.x(), dy = int64_t(bottom.y()) - top.y();
    for (int32_t y = from; y < to; ++y) {
      // Rounds up on either side: on row 1 an edge from (0,0) to (5,2) crosses at 3, one to (-5,2)
      // at -2. The product is 64-bit because it can exceed 32 bits.
      const int64_t x = top.x() + CeilDiv((int64_t(y) - top.y()) * dx, dy);
      crossings_[size_t(fill_[size_t(y - y0)]++)] = int32_t(
          std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2));
    }
  }
  for (size_t r = 0; r < rows; ++r) {
    int32_t* first = crossings_.data() + start[r];
    int32_t* last = crossings_.data() + start[r + 1];
    // The outline is closed (edge 0 joins the last point to the first), so crossings come in
    // pairs.
    if (last - first < 2) continue;
    if (last - first == 2) {
      if (first[0] > first[1]) std::swap(first[0], first[1]);
    } else {
      std::sort(first, last);
    }
    auto& row = rows_[size_t(y0) + r];
    for (int32_t* c = first; c + 1 < last; c += 2) {
      // Now the columns can be cut: [-3, 5) becomes [0, 5), and a run wholly outside vanishes.
      const int32_t left = std::max(c[0], 0), right = std::min(c[1], width_);
      if (left < right) row.push_back({left, right});
    }
  }
  normalized_ = false;
}

void RowSpans::AddEllipse(const QRect& rect) {
  if (rect.isEmpty()) return;
  // The outline regions fill for an ellipse: its path flattened to whole
  // points.
  QPainterPath path;
  path.addEllipse(rect.x(), rect.y(), rect.width(), rect.height());
  const QList<QPolygonF> outlines = path.toSubpathPolygons();
  if (outlines.isEmpty()) return;
  const QPolygon outline = outlines.at(0).toPolygon();
  AddPolygon(std::span<const QPoint>(outline.constData(), size_t(outline.size())));
}

void RowSpans::Normalize() {
  if (normalized_) return;
  for (auto& row : rows_) {
    if (row.size() < 2) continue;
    // Ordering by left is enough, as merging takes the larger right end: [0, 9) and [2, 4) stay
    // [0, 9).
    std::sort(row.begin(), row.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    size_t out = 0;
    for (size_t k = 1; k < row.size(); ++k) {
      // Touching runs join too, so [0, 3) and [3, 5) become [0, 5). Afterwards a gap separates
      // neighbouring runs, which ToRegion relies on.
      if (row[k].left <= row[out].right)
        row[out].right = std::max(row[out].right, row[k].right);
      else
        row[++out] = row[k];
    }
    row.resize(out + 1);
  }
  normalized_ = true;
}

// With width 10, runs [2, 4) and [6, 10) become [0, 2) and [4, 6); an empty row becomes [0, 10).
// The gaps come out sorted and disjoint, so normalized_ stays true.
void RowSpans::Invert() {
  Normalize();
  std::vector<Span> inverse;
  for (auto& row : rows_) {
    inverse.clear();
    int32_t x = 0;
    for (const Span& s : row) {
      if (s.left > x) inverse.push_back({x, s.left});
      x = s.right;
    }
    if (x < width_) inverse.push_back({x, width_});
    row.swap(inverse);
  }
}

// The span points into the row's own storage: use it before the next Reset, Add or Invert. y is
// not checked.
std::span<const RowSpans::Span> RowSpans::Row(int32_t y) {
  Normalize();
  return rows_[size_t(y)];
}

bool RowSpans::Empty() {
  // Needs no Normalize: empty runs are not stored, and merging cannot empty a row.
  return std::all_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.empty(); });
}

QRegion RowSpans::ToRegion() {
  Normalize();
  std::vector<QRect> rects;
  for (int32_t y = 0; y < height_; ++y)
    for (const Span& s : rows_[size_t(y)]) rects.emplace_back(s.left, y, s.right - s.left, 1);
  QRegion region;
  // Row by row, left to right, never touching: the order setRects takes.
  region.setRects(rects.data(), int(rects.size()));
  return region;
}

// `before` needs at least as many rows as `now`. Runs come out by row, then left to right, the
// order CopyRuns hands to setRects.
void NewlyCovered(RowSpans& now, RowSpans* before, std::vector<PixelRun>& out) {
  out.clear();
  for (int32_t y = 0; y < now.Height(); ++y) {
    const auto a = now.Row(y);
    if (a.empty()) continue;
    const auto b = before ? before->Row(y) : std::span<const RowSpans::Span>();
    // j passes earlier runs that end at or before s. The inner loop uses its own k, because one
    // earlier run can also cover part of the next s.
    size_t j = 0;
    for (const RowSpans::Span& s : a) {
      int32_t left = s.left;
      while (j < b.size() && b[j].right <= left) ++j;
      // Cuts the earlier runs out of s: [0, 10) less [2, 4) and [6, 8) leaves [0, 2), [4, 6) and
      // [8, 10).
      for (size_t k = j; k < b.size() && b[k].left < s.right && left < s.right; ++k) {
        if (b[k].left > left) out.push_back({y, left, b[k].left});
        left = std::max(left, b[k].right);
      }
      if (left < s.right) out.push_back({y, left, s.right});
    }
  }
}

QRegion ChangedArea(const std::vector<PixelRun>& runs, int32_t width, int32_t height) {
  constexpr int32_t kTile = 16;
  if (runs.empty() || width <= 0 || height <= 0) return {};
  if (runs.size() <= 8) {
    QRegion few;
    for (const PixelRun& r : runs) few += QRect(r.left, r.y, r.right - r.left, 1);
    return few;
  }
  const int32_t cols = (width + kTile - 1) / kTile, rows = (height + kTile - 1) / kTile;
  std::vector<uint8_t> touched(size_t(cols) * size_t(rows), 0);
  // Runs must lie inside the picture, as the tile indexes are not clipped. A run [10, 33) marks
  // tiles 0 to 2; right - 1 keeps one ending at 32 out of tile 2.
  for (const PixelRun& r : runs)
    std::fill(touched.begin() + ptrdiff_t(r.y / kTile) * cols + r.left / kTile,
              touched.begin() + ptrdiff_t(r.y / kTile) * cols + (r.right - 1) / kTile + 1,
              uint8_t(1));
  // Rows of tiles in order, runs left to right: the banded order setRects
  // takes; the last row and column are cut to the picture alike.
  std::vector<QRect> rects;
  for (int32_t ty = 0; ty < rows; ++ty) {
    const uint8_t* row = touched.data() + size_t(ty) * size_t(cols);
    const int32_t top = ty * kTile, bottom = std::min(height, top + kTile);
    for (int32_t tx = 0; tx < cols;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      const int32_t from = tx;
      while (tx < cols && row[tx]) ++tx;
      // At width 100, tiles 5 and 6 give [80, 100) rather than [80, 112).
      const int32_t left = from * kTile, right = std::min(width, tx * kTile);
      rects.emplace_back(left, top, right - left, bottom - top);
    }
  }
  QRegion tiles;
  tiles.setRects(rects.data(), int(rects.size()));
  return tiles;
}

void CopyRuns(const std::vector<PixelRun>& runs, const QImage& picture, QImage& canvas) {
  if (runs.empty()) return;
  // Equal 32-bit formats allow a plain copy of 4 bytes per pixel; line lengths may still differ,
  // so each image uses its own.
  if (canvas.format() == picture.format() && picture.depth() == 32 &&
      canvas.width() >= picture.width() && canvas.height() >= picture.height()) {
    uchar* to = canvas.bits();
    const uchar* from = picture.constBits();
    const qsizetype toLine = canvas.bytesPerLine(), fromLine = picture.bytesPerLine();
    for (const PixelRun& r : runs)
      std::memcpy(to + r.y * toLine + r.left * 4, from + r.y * fromLine + r.left * 4,
                  size_t(r.right - r.left) * 4);
    return;
  }
  // Another canvas format: the painter converts through a clip of the runs.
  std::vector<QRect> rects;
  for (const PixelRun& r : runs) rects.emplace_back(r.left, r.y, r.right - r.left, 1);
  QRegion clip;
  clip.setRects(rects.data(), int(rects.size()));
  QPainter p(&canvas);
  // Source mode replaces the canvas pixels, alpha included, instead of blending over them.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setClipRegion(clip);
  const QRect bounds = clip.boundingRect();
  p.drawImage(bounds, picture, bounds);
}

}  // namespace saver
