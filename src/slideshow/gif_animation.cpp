#include "slideshow/gif_animation.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <cstring>

namespace saver {

namespace {

// Used when the blocks name fewer images than the decoder finds.
constexpr int kFallbackDelayMs = 100;

size_t ColourTableBytes(unsigned char flags) {
  return (flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0;
}

bool IsLoopExtension(const unsigned char* p) {
  return std::memcmp(p, "NETSCAPE2.0", 11) == 0 || std::memcmp(p, "ANIMEXTS1.0", 11) == 0;
}

}  // namespace

std::optional<GifTiming> ReadGifTiming(const QByteArray& data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
  const size_t n = size_t(data.size());
  if (n < 13 || std::memcmp(p, "GIF", 3) != 0) return std::nullopt;
  GifTiming t;
  size_t at = 13 + ColourTableBytes(p[10]);
  int pendingDelay = 0;  // a control block speaks for the next image only
  const auto skipSubBlocks = [&] {
    while (at < n) {
      const size_t len = p[at++];
      if (len == 0) return true;
      at += len;
    }
    return false;
  };
  while (at < n) {
    const unsigned char block = p[at++];
    if (block == 0x21) {
      if (at >= n) break;
      const unsigned char label = p[at++];
      if (label == 0xF9 && at + 4 < n && p[at] >= 4)
        pendingDelay = (p[at + 2] | p[at + 3] << 8) * 10;
      // The loop sub-block (id 1) follows the 11-byte application name.
      if (label == 0xFF && at + 14 < n && p[at] == 11 && IsLoopExtension(p + at + 1) &&
          p[at + 12] >= 3 && p[at + 13] == 1)
        t.looping = true;
      if (!skipSubBlocks()) break;
    } else if (block == 0x2C) {
      if (at + 9 > n) break;
      at += 9 + ColourTableBytes(p[at + 8]) + 1;  // descriptor, local table, code size
      t.delaysMs.push_back(pendingDelay);
      pendingDelay = 0;
      if (!skipSubBlocks()) break;
    } else {
      break;  // the trailer, or a block no GIF has
    }
  }
  return t;
}

struct GifAnimation::Image {
  QByteArray bytes;
  GifTiming timing;
};

// Qt's reader composes each frame over the earlier ones as the file's
// disposal rules say, but only forwards: going back starts it again.
struct GifAnimation::Animator {
  explicit Animator(const QByteArray& bytes) : bytes_(bytes) {
    Restart();
    count = std::max(0, reader_->imageCount());
  }

  QImage Frame(int k) {
    if (k < 0 || k >= count) return {};
    if (k == currentIndex_) return current_;
    if (k < next_) Restart();
    while (next_ <= k) {
      QImage image;
      // Never read past the count: some readers never report an end.
      if (next_ >= count || !reader_->read(&image)) {
        count = next_;  // the file ends before it said
        current_ = QImage();
        currentIndex_ = -1;
        return {};
      }
      current_ = image.hasAlphaChannel()
                     ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     : image.convertToFormat(QImage::Format_RGB32);
      currentIndex_ = next_++;
    }
    return current_;
  }

  int count = 0;

 private:
  void Restart() {
    reader_.reset();
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(bytes_);
    buffer_->open(QIODevice::ReadOnly);
    reader_ = std::make_unique<QImageReader>(buffer_.get(), "gif");
    next_ = 0;
    currentIndex_ = -1;
    current_ = QImage();
  }

  QByteArray bytes_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QImageReader> reader_;
  int next_ = 0;
  int currentIndex_ = -1;
  QImage current_;
};

GifAnimation::GifAnimation(bool manualTimer) : GifTimer(manualTimer) {
  GifTimer.OnTimer = [this] { GifTimerTimer(); };
}

GifAnimation::~GifAnimation() = default;

bool GifAnimation::LoadGif() {
  StopGif();
  GifFrameIndex = 0;
  QFile file(QString::fromStdString(GifFileName));
  if (!file.open(QIODevice::ReadOnly)) return false;
  auto image = std::make_unique<Image>();
  image->bytes = file.readAll();
  const std::optional<GifTiming> timing = ReadGifTiming(image->bytes);
  if (!timing) return false;
  image->timing = *timing;
  auto animator = std::make_unique<Animator>(image->bytes);
  if (animator->Frame(0).isNull()) return false;
  GifImage = std::move(image);
  GifAnimator = std::move(animator);
  return true;
}

void GifAnimation::AnimateGif() {
  if (!GifImage || FrameCount() <= 1) return;
  GifTimer.SetInterval(1);
  GifTimer.SetEnabled(true);
}

void GifAnimation::StopGif() {
  GifTimer.SetEnabled(false);
  GifAnimator.reset();
  GifImage.reset();
}

bool GifAnimation::Loaded() const { return GifImage != nullptr; }

int GifAnimation::FrameCount() const { return GifAnimator ? GifAnimator->count : 0; }

bool GifAnimation::Looping() const { return GifImage && GifImage->timing.looping; }

int GifAnimation::FrameDelay(int k) const {
  if (!GifImage || k < 0) return 0;
  const std::vector<int>& delays = GifImage->timing.delaysMs;
  return size_t(k) < delays.size() ? delays[size_t(k)] : kFallbackDelayMs;
}

QImage GifAnimation::Frame(int k) { return GifAnimator ? GifAnimator->Frame(k) : QImage(); }

void GifAnimation::GifTimerTimer() {
  GifTimer.SetEnabled(false);
  if (!GifAnimator || FrameCount() == 0) return;
  int k = GifFrameIndex;
  if (k < 0 || k >= FrameCount()) k = 0;

  const QImage frame = Frame(k);
  if (!frame.isNull() && !GifBackdrop.isNull() && DrawFrame) {
    // Outside the picture's rectangle the window picture is the backdrop
    // already, so only that rectangle is restored and redrawn.
    if (work_.size() != GifBackdrop.size() || workBackdrop_ != GifBackdrop.cacheKey() ||
        workRect_ != PictureRect) {
      work_ = GifBackdrop.copy();
      workBackdrop_ = GifBackdrop.cacheKey();
      workRect_ = PictureRect;
    }
    const QRect dirty = PictureRect.intersected(work_.rect());
    if (!dirty.isEmpty()) {
      QPainter p(&work_);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(dirty.topLeft(), GifBackdrop, dirty);
      // Opaque frames are RGB32, so blending draws them as they are.
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(PictureRect, frame);
      p.end();
      DrawFrame(work_, dirty);
    }
  }

  // A frame that could not be decoded shortened the file.
  const int count = FrameCount();
  if (count == 0) return;
  if (k >= count - 1) {
    if (!Looping()) return;  // the last frame stays
    GifFrameIndex = 0;
  } else {
    GifFrameIndex = k + 1;
  }
  // A delay of 0 never fires: the animation rests on this frame.
  GifTimer.SetInterval(FrameDelay(k));
  GifTimer.SetEnabled(true);
}

}  // namespace saver
