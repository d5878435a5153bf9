#include "slideshow/thumbnails.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>

#include "slideshow/picture_decode.h"

namespace saver {

QImage DecodeThumbnail(const std::string& file, int side) {
  const QImage full = DecodePicture(file, QSize(side, side));
  if (full.isNull()) return {};
  if (full.width() <= side && full.height() <= side) return full;
  return full.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

ThumbnailCache::ThumbnailCache(QObject* context, int side, size_t maxBytes,
                               std::function<void(const std::string&)> ready, Decoder decode)
    : context_(context),
      side_(side),
      decode_(decode ? std::move(decode) : Decoder(DecodeThumbnail)),
      state_(std::make_shared<State>()) {
  state_->cache.setMaxCost(static_cast<qsizetype>(std::max<size_t>(maxBytes, 1)));
  state_->ready = std::move(ready);
  // Decoding is bounded by the disk as much as by the processor; two keep
  // the window's own thread free on a small machine.
  pool_.setMaxThreadCount(2);
}

ThumbnailCache::~ThumbnailCache() {
  pool_.clear();
  pool_.waitForDone();
}

std::optional<QImage> ThumbnailCache::Get(const std::string& file) {
  const QString key = QString::fromStdString(file);
  if (const QImage* kept = state_->cache.object(key)) return *kept;
  if (!state_->pending.contains(key)) Decode(file, false);
  return std::nullopt;
}

std::optional<QImage> ThumbnailCache::Kept(const std::string& file) {
  if (const QImage* kept = state_->cache.object(QString::fromStdString(file))) return *kept;
  return std::nullopt;
}

void ThumbnailCache::Prefetch(const std::string& file) {
  const QString key = QString::fromStdString(file);
  if (state_->cache.contains(key) || state_->pending.contains(key)) return;
  Decode(file, true);
}

void ThumbnailCache::Decode(const std::string& file, bool prefetch) {
  const QString key = QString::fromStdString(file);
  state_->pending.insert(key);
  const int side = side_;
  // The state outlives the cache while a decode's answer is on its way.
  std::weak_ptr<State> weak = state_;
  QObject* context = context_;
  const Decoder decode = decode_;
  // What is asked for now goes ahead of what is looked through.
  const int priority = prefetch ? 0 : 1;
  pool_.start(
      [file, key, side, weak, context, decode, prefetch] {
        QImage thumb = decode(file, side);
        // The context owns the cache, whose end waits for this decode.
        QMetaObject::invokeMethod(
            context,
            [file, key, weak, prefetch, thumb = std::move(thumb)] {
              const std::shared_ptr<State> state = weak.lock();
              if (!state) return;
              state->pending.remove(key);
              // A picture's cost is its bytes; a file without one costs a byte.
              const qsizetype cost = std::max<qsizetype>(thumb.sizeInBytes(), 1);
              if (!prefetch || state->cache.totalCost() + cost <= state->cache.maxCost())
                state->cache.insert(key, new QImage(thumb), cost);
              if (state->ready) state->ready(file);
            },
            Qt::QueuedConnection);
      },
      priority);
}

}  // namespace saver
