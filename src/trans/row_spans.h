// A set of a picture's pixels kept as sorted, disjoint runs on each row.
// The shape families build their frame's shape here instead of in a QRegion:
// the same pixels (rectangles, ellipses and polygons are filled by the rules
// QRegion uses), without building and combining a region of thousands of
// rectangles every frame. Only the rows and columns of the picture are kept.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <span>
#include <vector>

namespace saver {

class RowSpans {
 public:
  struct Span {
    int32_t left, right;  // [left, right)
    bool operator==(const Span&) const = default;
  };

  // Empty, for a picture of width x height.
  void Reset(int32_t width, int32_t height);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // Unions; what lies outside the picture is dropped.
  // [left, right) x [top, bottom).
  void AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // A polygon filled like QRegion(polygon, Qt::OddEvenFill); a triangle
  // fills alike with either rule.
  void AddPolygon(std::span<const QPoint> points);
  // The pixels of QRegion(rect, QRegion::Ellipse).
  void AddEllipse(const QRect& rect);
  // What the picture holds outside the set.
  void Invert();

  // Sorted and merged runs of row y (0 <= y < Height()).
  std::span<const Span> Row(int32_t y);
  bool Empty();

  // The set as a region (for painting through a clip and for tests).
  QRegion ToRegion();

 private:
  void Normalize();

  int32_t width_ = 0, height_ = 0;
  std::vector<std::vector<Span>> rows_;
  bool normalized_ = true;
  // Scratch of AddPolygon, kept between calls: where each row's crossings
  // start, a fill cursor per row, and the crossings.
  std::vector<int32_t> rowStart_, fill_, crossings_;
};

// One run of pixels on row y: [left, right).
struct PixelRun {
  int32_t y, left, right;
};

// The runs `now` holds and `before` (if any) does not, row by row.
void NewlyCovered(RowSpans& now, RowSpans* before, std::vector<PixelRun>& out);

// What a display updates for these runs of a width x height picture: the
// runs themselves when they are few, otherwise the 16-pixel tiles they touch
// (a ragged reveal in a bounded number of rectangles, with little area beyond
// the changed pixels), clipped to the picture.
QRegion ChangedArea(const std::vector<PixelRun>& runs, int32_t width, int32_t height);

// Copies the runs' pixels of `picture` into the same pixels of `canvas` (a
// canvas at least the picture's size, the picture at its origin).
void CopyRuns(const std::vector<PixelRun>& runs, const QImage& picture, QImage& canvas);

}  // namespace saver
