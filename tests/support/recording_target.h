// A paint target for effect tests: paints at once into `screen` (which
// starts as the old picture), records every paint and counts the frames.
#pragma once

#include <QPainter>

#include <random>
#include <vector>

#include "trans/paint_target.h"

namespace saver::test {

class RecordingTarget : public PaintTarget {
 public:
  struct Call {
    From from;
    IntRect source, target;
    int frame;
  };

  RecordingTarget(QImage newPicture, QImage oldPicture, int32_t frameCount)
      : new_(std::move(newPicture)), old_(std::move(oldPicture)) {
    FrameCount = frameCount;
    PictureWidth = new_.width();
    PictureHeight = new_.height();
    screen = old_.copy();
    Random = [this](int32_t n) {
      return n <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, n - 1)(generator);
    };
    work_ = QImage(new_.size(), QImage::Format_RGB32);
  }

  void PaintClipped(From from, const IntRect& s, const IntRect& t) override {
    calls.push_back({from, s, t, frames});
    if (s.empty() || t.empty()) return;
    const QImage& src = from == From::New ? new_ : from == From::Old ? old_ : work_;
    QPainter p(&screen);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(t.left, t.top, t.width(), t.height()), src,
                QRect(s.left, s.top, s.width(), s.height()));
  }
  bool StopRequested() const override { return stopAfterFrame >= 0 && frames > stopAfterFrame; }
  void StartFrame() override { ++frames; }
  void WaitFrame() override { ++waits; }
  const QImage& NewPicture() const override { return new_; }
  const QImage& OldPicture() const override { return old_; }
  QImage& WorkPicture() override { return work_; }

  QImage screen;
  std::vector<Call> calls;
  int frames = 0;  // StartFrame calls
  int waits = 0;
  int stopAfterFrame = -1;        // StopRequested turns true once this many frames started
  std::mt19937 generator{12345};  // seeded: random families repeat

 private:
  QImage new_, old_, work_;
};

// New pixels are red (full red channel) with a position pattern, so a
// misplaced copy shows; old pixels are plain blue.
inline QImage NewPicture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(255, (x * 7) & 0xFF, (y * 5) & 0xFF));
  return img;
}

inline QImage OldPicture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(0, 0, 255));
  return img;
}

inline RecordingTarget MakeTarget(int w, int h, int n) {
  return RecordingTarget(NewPicture(w, h), OldPicture(w, h), n);
}

}  // namespace saver::test
