// The next still picture made ready while the current one shows: a worker
// thread unpacks, decodes and composes it, so that the slide tick only has
// to take the frame and start the transition. A guess that turns out wrong
// (Back, a new monitor layout, another background) is dropped and the tick
// loads as before.
#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "package/package_reader.h"
#include "slideshow/item_loader.h"
#include "slideshow/overlays.h"

namespace saver {

// Scratch names of the worker's own files, apart from the window's.
inline constexpr std::string_view kScratchNextItem = "SSNEXT";
inline constexpr std::string_view kScratchNextMask = "SSNEXTMASK";

// Everything a still picture's frame depends on besides the package's
// records: two equal keys compose the same pixels.
struct PrepareKey {
  int index = -1;
  int display = 0;
  QSize frameSize;
  qint64 background = 0;  // the background's cache key (0: none)
  qint64 logo = 0;
  int32_t sizeMode = 0;
  uint32_t backgroundColor = 0;
  bool keepPicture = true;
  bool operator==(const PrepareKey&) const = default;
};

PrepareKey KeyOfLoad(int index, const LoadContext& ctx, const Overlays& overlays);

// Whether the tick's load of item `index` is pure computation on what the
// window holds now: a still picture (not a GIF, a movie or a metafile),
// placed without a random draw, over a background not repainted per item.
bool CanPrepareAhead(int index, const Package& package);

class PrepareAhead {
 public:
  PrepareAhead() = default;
  ~PrepareAhead();
  PrepareAhead(const PrepareAhead&) = delete;
  PrepareAhead& operator=(const PrepareAhead&) = delete;

  // Makes item `index` ready for the context (copied: the worker touches
  // nothing of the caller's). Replaces a ready or queued one; a running one
  // for another key is abandoned. The same key again changes nothing.
  void Request(int index, const LoadContext& ctx, const Overlays& overlays);
  // The item made ready for exactly this key. One still being made for it
  // is waited for; anything else is dropped. Nothing is left ready after.
  std::optional<PreparedPicture> Take(const PrepareKey& key);
  // Drops what is ready or queued and abandons what runs.
  void Discard();
  // Ends the worker and waits for it; later requests are ignored.
  void Stop();
  // Held, a queued item waits before it is started (a start-up keeps both
  // cores for its first picture); Release, WaitIdle or a Take that finds an
  // item still queued end the hold.
  void Hold();
  void Release();

  // For tests and benchmarks: waits until nothing is queued or running;
  // the key of the ready item, if any.
  void WaitIdle();
  std::optional<PrepareKey> ReadyKey();
  // How many times Take handed an item over.
  int Taken() const { return taken_; }
  // A worker thread was started and not joined yet (the owner's thread only).
  bool HasWorker() const { return worker_.joinable(); }
  // Called on the owner's thread right after Stop joined the worker.
  std::function<void()> OnWorkerJoined;

  // Off: requests are ignored (the tick loads every item).
  bool enabled = true;

 private:
  struct Job {
    PrepareKey key;
    std::shared_ptr<const Package> package;
    std::string programFile;
    QImage background;
    Overlays overlays;
  };
  void Run();
  void CancelRunning();  // with mutex_ held

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Job> queued_;
  std::optional<PrepareKey> running_;
  std::optional<PreparedPicture> ready_;  // at most one frame ahead
  PrepareKey readyKey_;
  // A running job started under an older generation is abandoned.
  std::atomic<uint64_t> generation_{0};
  bool stop_ = false;
  bool held_ = false;
  int taken_ = 0;  // the taker's thread only
  std::thread worker_;
};

}  // namespace saver
