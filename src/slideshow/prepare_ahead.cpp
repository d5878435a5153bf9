#include "slideshow/prepare_ahead.h"

#include "platform/image_memory.h"
#include "platform/scratch_folder.h"
#include "slideshow/compose.h"
#include "slideshow/item_kind.h"
#include "slideshow/metafile.h"
#include "slideshow/placement.h"

namespace saver {

namespace {

// The worker's own copy of what item `index` needs: the header, the item as
// item 0 and its mask as mask 0 (no item for an index past the records). A
// copy of every record would cost each request time and memory that grow
// with the item count.
Package OneItemPackage(const Package& package, int index) {
  Package one;
  one.header = package.header;
  if (index < 0 || size_t(index) >= package.items.size()) return one;
  ItemRecord item = package.items[size_t(index)];
  if (item.maskIndex >= 0 && size_t(item.maskIndex) < package.masks.size()) {
    one.masks.push_back(package.masks[size_t(item.maskIndex)]);
    item.maskIndex = 0;
  } else {
    item.maskIndex = -1;  // an index past the records is not followed either way
  }
  one.items.push_back(std::move(item));
  return one;
}

}  // namespace

PrepareKey KeyOfLoad(int index, const LoadContext& ctx, const Overlays& overlays) {
  PrepareKey k;
  k.index = index;
  k.display = ctx.display;
  k.frameSize = ctx.frameSize;
  k.keepPicture = ctx.keepPicture;
  k.background = ctx.background && !ctx.background->isNull() ? ctx.background->cacheKey() : 0;
  k.logo = overlays.LogoBitmap.isNull() ? 0 : overlays.LogoBitmap.cacheKey();
  if (ctx.package) {
    k.sizeMode = ctx.package->header.sizeMode;
    k.backgroundColor = ctx.package->header.backgroundColor;
  }
  return k;
}

bool CanPrepareAhead(int index, const Package& package) {
  if (index < 0 || size_t(index) >= package.items.size()) return false;
  const ItemRecord& item = package.items[size_t(index)];
  const PackageHeader& h = package.header;
  // Metafiles stay with the window: their converters are not known to be
  // safe beside another thread using them.
  if (KindOfItem(item.extension) != ItemKind::Picture || IsMetafileExtension(item.extension))
    return false;
  switch (EffectiveSizeMode(item.sizeMode, h.sizeMode)) {
    case kSizeFit:
    case kSizeStretch:
    case kSizeNaturalCentre:
    case kSizeShrinkCentre: break;
    default: return false;  // a random place is drawn at the tick
  }
  // A background repainted per item takes its colours at the tick.
  return !h.repaintBackgroundPerItem || h.useDesktopBackground;
}

PrepareAhead::~PrepareAhead() { Stop(); }

void PrepareAhead::CancelRunning() {
  if (running_) ++generation_;
}

void PrepareAhead::Request(int index, const LoadContext& ctx, const Overlays& overlays) {
  if (!enabled || !ctx.package) return;
  const PrepareKey key = KeyOfLoad(index, ctx, overlays);
  std::optional<PreparedPicture> dropped;  // freed outside the lock
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    if ((ready_ && readyKey_ == key) || (running_ && *running_ == key && !queued_)) return;
    dropped = std::move(ready_);
    ready_.reset();
    CancelRunning();
    Job job;
    job.key = key;
    job.package = std::make_shared<const Package>(OneItemPackage(*ctx.package, index));
    job.programFile = ctx.programFile;
    job.background = ctx.background ? *ctx.background : QImage();
    job.overlays = overlays;
    queued_ = std::move(job);
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

std::optional<PreparedPicture> PrepareAhead::Take(const PrepareKey& key) {
  std::optional<PreparedPicture> out;
  std::optional<PreparedPicture> dropped;
  {
    std::unique_lock lock(mutex_);
    if (queued_) held_ = false;  // the show is past its start: hold no longer
    queued_.reset();
    if (running_ && *running_ == key)
      changed_.wait(lock, [&] { return !running_; });
    else
      CancelRunning();  // a wrong guess ends on its own, its result unused
    if (ready_ && readyKey_ == key)
      out = std::move(ready_);
    else
      dropped = std::move(ready_);
    ready_.reset();
  }
  if (out) ++taken_;
  return out;
}

void PrepareAhead::Discard() {
  std::optional<PreparedPicture> dropped;
  std::lock_guard lock(mutex_);
  queued_.reset();
  dropped = std::move(ready_);
  ready_.reset();
  CancelRunning();
}

void PrepareAhead::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queued_.reset();
    ready_.reset();
    ++generation_;
  }
  changed_.notify_all();
  if (!worker_.joinable()) return;
  worker_.join();
  if (OnWorkerJoined) OnWorkerJoined();
}

void PrepareAhead::Hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void PrepareAhead::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  changed_.notify_all();
}

void PrepareAhead::WaitIdle() {
  Release();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stop_ || (!queued_ && !running_); });
}

std::optional<PrepareKey> PrepareAhead::ReadyKey() {
  std::lock_guard lock(mutex_);
  return ready_ ? std::optional<PrepareKey>(readyKey_) : std::nullopt;
}

void PrepareAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || (queued_ && !held_); });
    if (stop_) break;
    Job job = std::move(*queued_);
    queued_.reset();
    running_ = job.key;
    const uint64_t generation = generation_;
    lock.unlock();

    LoadContext ctx;
    ctx.package = job.package.get();
    ctx.programFile = job.programFile;
    ctx.frameSize = job.key.frameSize;
    ctx.background = &job.background;
    ctx.display = job.key.display;
    ctx.keepPicture = job.key.keepPicture;
    // Only places without a random draw are prepared.
    ctx.random = [](int32_t) { return 0; };
    std::optional<PreparedPicture> made = PrepareStillPicture(
        0, ctx, job.overlays, kScratchNextItem, kScratchNextMask,
        [&] { return generation_ != generation; });
    if (made) made->index = job.key.index;
    ReleaseWorkLayers();
    const PrepareKey key = job.key;
    job = Job();
    ReturnFreedMemory();

    lock.lock();
    running_.reset();
    if (made && generation_ == generation && !stop_) {
      ready_.emplace(std::move(*made));
      readyKey_ = key;
      made.reset();
    }
    changed_.notify_all();
    if (made) {  // abandoned: freed outside the lock
      lock.unlock();
      made.reset();
      lock.lock();
    }
  }
}

}  // namespace saver
