// Small pictures of a show's items for the builder's list, decoded off the
// caller's thread (JPEGs at 1/2 to 1/8 of their size, turned upright) and
// kept in a cache of bounded size. No widgets: a window asks, and is told
// on its own thread when a picture is ready.
#pragma once

#include <QCache>
#include <QImage>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QObject;

namespace saver {

// The file's picture fitted into side x side, or null when the file holds
// no picture that can be decoded (a video, a damaged file).
QImage DecodeThumbnail(const std::string& file, int side);

class ThumbnailCache {
 public:
  // Decodes one file's thumbnail on a worker thread (DecodeThumbnail when
  // not given): a caller may learn more of the file in the same pass.
  using Decoder = std::function<QImage(const std::string& file, int side)>;

  // `ready` is called on `context`'s thread with the file whose thumbnail
  // has been decoded (null when there is none); `maxBytes` bounds the
  // pictures kept.
  ThumbnailCache(QObject* context, int side, size_t maxBytes,
                 std::function<void(const std::string& file)> ready, Decoder decode = {});
  // Waits for the decodes under way; those not begun are dropped.
  ~ThumbnailCache();
  ThumbnailCache(const ThumbnailCache&) = delete;
  ThumbnailCache& operator=(const ThumbnailCache&) = delete;

  // The thumbnail when decoded (a null image when the file has none);
  // otherwise nothing, and the decode is queued unless it already is.
  std::optional<QImage> Get(const std::string& file);
  // The thumbnail when kept, without asking for it.
  std::optional<QImage> Kept(const std::string& file);
  // Decodes the file after everything Get asked for, keeping its thumbnail
  // only where the bound leaves room without evicting one (a list of
  // thousands is looked through without pushing out the rows on screen).
  // `ready` is called all the same.
  void Prefetch(const std::string& file);
  // The decodes asked for and not answered yet.
  size_t Pending() const { return size_t(state_->pending.size()); }
  // The bytes the kept pictures take.
  size_t Bytes() const { return static_cast<size_t>(state_->cache.totalCost()); }
  int Side() const { return side_; }

 private:
  struct State {
    QCache<QString, QImage> cache;
    QSet<QString> pending;
    std::function<void(const std::string&)> ready;
  };
  void Decode(const std::string& file, bool prefetch);

  QObject* context_;
  int side_;
  Decoder decode_;
  std::shared_ptr<State> state_;
  QThreadPool pool_;
};

}  // namespace saver
