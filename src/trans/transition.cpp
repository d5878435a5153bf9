#include "trans/transition.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

#include "trans/effect_list.h"
#include "trans/frame_log.h"
#include "trans/shapes.h"
#include "trans/slide.h"
#include "trans/unfold.h"
#include "trans/zoom_fade.h"

namespace saver {

namespace {

int64_t TickMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QEvent::Type WakeType() {
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

}  // namespace

class TransitionHost::Receiver : public QObject {
 public:
  explicit Receiver(TransitionHost& host) : host_(host) {}
  bool event(QEvent* e) override {
    if (e->type() != WakeType()) return QObject::event(e);
    host_.ServeRequests();
    return true;
  }

 private:
  TransitionHost& host_;
};

int32_t FrameCountFor(int32_t width, int32_t speed) {
  static constexpr std::array<int32_t, 10> k800 = {800, 600, 400, 200, 100, 60, 40, 20, 8, 4};
  static constexpr std::array<int32_t, 10> k1024 = {1024, 768, 400, 256, 128, 64, 32, 16, 8, 4};
  speed = std::clamp(speed, 1, 10);
  int32_t frames;
  if (width == 800) {
    frames = k800[speed - 1];
  } else if (width == 1024) {
    frames = k1024[speed - 1];
  } else {
    frames = width / speed / 4 * 4;
  }
  // The families divide by the frame count.
  return std::max(frames, 1);
}

std::span<const EffectFamily> EffectFamilies() {
  static constexpr std::array<EffectFamily, 12> kFamilies = {{
      {1, 22, RunSlide},
      {23, 64, RunUnfold},
      {65, 68, RunLineDrop},
      {69, 69, RunBoxOut},
      {70, 70, RunBoxIn},
      {71, 76, RunEllipse},
      {77, 95, RunPolygonSweep},
      {96, 100, RunRandomShapes},
      {101, 102, RunSweepInOut},
      {103, 114, RunZoom},
      {115, 116, RunFade},
      {117, 120, RunFadeUnfold},
  }};
  return kFamilies;
}

void DispatchEffect(std::span<const EffectFamily> families, PaintTarget& target, int32_t effect) {
  for (const EffectFamily& f : families) {
    if (effect >= f.first && effect <= f.last) {
      f.run(target, effect - f.first + 1);
      return;
    }
  }
}

// The worker's paint target: paints through the UI thread and paces frames
// by the tick count with short sleeps.
class TTransThread::Target : public PaintTarget {
 public:
  explicit Target(TTransThread& thread) : t_(thread) {
    Random = [&thread](int32_t n) {
      return n <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, n - 1)(thread.random_);
    };
    FrameCount = thread.frameCount_;
    PictureWidth = thread.PictureWidth;
    PictureHeight = thread.PictureHeight;
  }

  void PaintClipped(From from, const IntRect& source, const IntRect& target) override {
    if (source.empty() || target.empty()) return;  // saves a round trip to the UI thread
    t_.SourceRect = source;
    t_.TargetRect = target;
    painted_ = true;
    t_.Synchronize(from == From::New   ? &TTransThread::PaintFromNew
                   : from == From::Old ? &TTransThread::PaintFromOld
                                       : &TTransThread::PaintFromWork);
  }
  void Compose(const IntRect& frame, const QRegion& changed, const ComposeFn& compose) override {
    if (!t_.host_.Compose) {
      PaintTarget::Compose(frame, changed, compose);
      return;
    }
    // Nothing changes on screen: no round trip to the UI thread.
    if (changed.isEmpty()) return;
    t_.pendingChanged_ = &changed;
    t_.pendingCompose_ = &compose;
    painted_ = true;
    t_.Synchronize(&TTransThread::ComposeOnDisplay);
  }
  bool ComposesOnWork() const override { return !t_.host_.Compose; }
  bool StopRequested() const override {
    return t_.state_.FinishRequested || t_.state_.SkipRequested;
  }
  void StartFrame() override { frameStart_ = TickMs(); }
  void WaitFrame() override {
    if (painted_)
      t_.EndFrame();
    else if (FrameLog* log = FrameLog::Active())
      log->NoteIdleFrame();  // nothing to show: not a stall
    painted_ = false;
    // A slow frame is not made up for; a stop request cuts the wait short.
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(t_.FramePeriod > 0 ? 1 : 0));
    } while (std::abs(TickMs() - frameStart_) < t_.FramePeriod && !StopRequested());
  }
  const QImage& NewPicture() const override { return t_.NewPicture; }
  const QImage& OldPicture() const override { return t_.OldPicture; }
  QImage& WorkPicture() override { return t_.WorkPicture; }

 private:
  TTransThread& t_;
  int64_t frameStart_ = 0;
  bool painted_ = false;
};

TTransThread::TTransThread(TransitionHost& host, int32_t effect, int32_t framePeriod,
                           int32_t frameCount, const QImage& picture, const QImage& oldSurface,
                           uint32_t seed)
    : Effect(effect),
      // Shared, not copied: the caller writing its frame later detaches it
      // first, and this thread only reads.
      NewPicture(picture.convertToFormat(QImage::Format_RGB32)),
      WorkPicture(NewPicture.size(), QImage::Format_RGB32),
      FramePeriod(framePeriod),
      PictureWidth(NewPicture.width()),
      PictureHeight(NewPicture.height()),
      host_(host),
      state_(host.State),
      dispatch_(host.Dispatch),
      frameCount_(frameCount),
      random_(seed) {
  // Only the picture's rectangle of the display; what lies outside the
  // surface stays black.
  if (oldSurface.size() == NewPicture.size() && oldSurface.format() == QImage::Format_RGB32) {
    OldPicture = oldSurface;  // shared like the new one
  } else {
    OldPicture = QImage(NewPicture.size(), QImage::Format_RGB32);
    OldPicture.fill(Qt::black);
    if (!oldSurface.isNull()) {
      QPainter p(&OldPicture);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(QPoint(0, 0), oldSurface, QRect(0, 0, PictureWidth, PictureHeight));
    }
  }
  host_.workers_.push_back(this);
  QObject::connect(
      this, &QThread::finished, &host_.reaper_, [h = &host_, self = this] { h->Reap(self); },
      Qt::QueuedConnection);
  // Runs in the worker after the queued end above was made and posted: what
  // Qt wrote for it is handed over through our lock, which StopAndWait takes
  // before deleting the thread (Qt's own wait is invisible to ThreadSanitizer).
  QObject::connect(
      this, &QThread::finished, this, [h = &host_] { std::lock_guard lock(h->handOver_); },
      Qt::DirectConnection);
  if (FrameLog* log = FrameLog::Active()) log->Begin(frameCount, framePeriod);
  // Before the start: a worker that paints nothing may end at once.
  state_.CurrentTransition = this;
  start();
}

TTransThread::~TTransThread() { wait(); }

void TTransThread::Execute() {
  try {
    if (Effect < 0 || Effect > kEffectCount)
      Effect = std::uniform_int_distribution<int32_t>(1, kEffectCount)(random_);
    SourceRect = TargetRect = IntRect{};
    Target target(*this);
    if (dispatch_) dispatch_(target, Effect);
    if (!state_.SkipFinalFrame) {
      SourceRect = TargetRect = IntRect{0, 0, PictureWidth, PictureHeight};
      Synchronize(&TTransThread::PaintFromNew);
    }
  } catch (...) {
    // The screen keeps the partial frame until the next picture.
  }
  // Whatever was painted last is shown, however the run ended.
  EndFrame();
  NewPicture = OldPicture = WorkPicture = QImage();
  TTransThread* self = this;
  state_.CurrentTransition.compare_exchange_strong(self, nullptr);
  // Everything this thread wrote is handed over with its end: Reap takes the
  // same lock before it reads the effect and deletes the object.
  { std::lock_guard lock(host_.handOver_); }
  state_.TransitionRunning = false;
}

void TTransThread::PaintFromNew() { Draw(NewPicture); }
void TTransThread::PaintFromOld() { Draw(OldPicture); }
void TTransThread::PaintFromWork() { Draw(WorkPicture); }

void TTransThread::ComposeOnDisplay() {
  if (host_.closing_ || !pendingCompose_ || !host_.Compose) return;
  host_.Compose(*pendingChanged_, *pendingCompose_);
}

void TTransThread::Draw(const QImage& picture) {
  if (host_.closing_ || SourceRect.empty() || TargetRect.empty()) return;
  host_.paint_(picture, ToQRect(SourceRect), ToQRect(TargetRect));
}

void TTransThread::EndFrame() {
  if (host_.closing_) return;
  host_.Ask({this, nullptr, nullptr, nullptr});
}

void TTransThread::Synchronize(void (TTransThread::*paint)()) {
  if (host_.closing_) return;
  // A failure in the UI thread is carried back and ends this run here.
  std::exception_ptr failure;
  bool done = false;
  host_.Ask({this, paint, &failure, &done});
  {
    std::unique_lock lock(host_.handOver_);
    host_.served_.wait(lock, [&] { return done; });
  }
  if (failure) std::rethrow_exception(failure);
}

void TransitionHost::Ask(const Request& request) {
  QEvent* wake;
  {
    std::lock_guard lock(handOver_);
    requests_.push_back(request);
    wake = std::exchange(wake_, nullptr);
  }
  // Without a wake event at hand one is on its way, and its service takes
  // every request queued by then.
  if (wake) QCoreApplication::postEvent(ui_.get(), wake);
}

void TransitionHost::ServeRequests() {
  std::deque<Request> batch;
  {
    std::lock_guard lock(handOver_);
    batch.swap(requests_);
    if (!wake_) wake_ = new QEvent(WakeType());
  }
  for (const Request& r : batch) {
    if (r.paint) {
      try {
        (r.thread->*r.paint)();
      } catch (...) {
        *r.failure = std::current_exception();
      }
      {
        std::lock_guard lock(handOver_);
        *r.done = true;
      }
      served_.notify_all();
    } else if (!closing_ && OnFrameEnd) {
      try {
        OnFrameEnd();
      } catch (...) {
        // Only this frame goes unshown.
      }
    }
  }
}

TransitionHost::TransitionHost(TransitionState& state, PaintFn paint)
    : State(state),
      Dispatch([](PaintTarget& t, int32_t effect) { DispatchEffect(EffectFamilies(), t, effect); }),
      ui_(std::make_unique<Receiver>(*this)),
      paint_(std::move(paint)),
      wake_(new QEvent(WakeType())) {}

TransitionHost::~TransitionHost() {
  StopAndWait();
  delete wake_;  // one still posted goes with ui_
}

void TransitionHost::StopAndWait() {
  closing_ = true;
  if (workers_.empty()) return;
  State.FinishRequested = true;
  State.SkipFinalFrame = true;
  for (TTransThread* t : workers_) {
    // A paint the worker queued before it saw the closing flag must still be
    // served, or it would wait for us forever.
    while (!t->wait(2)) ServeRequests();
  }
  { std::lock_guard lock(handOver_); }  // what the workers' ends wrote
  for (TTransThread* t : workers_) delete t;
  workers_.clear();
  ServeRequests();
  // Their end handlers are queued and refer to deleted workers.
  QCoreApplication::removePostedEvents(ui_.get());
  QCoreApplication::removePostedEvents(&reaper_);
  std::lock_guard lock(handOver_);
  if (!wake_) wake_ = new QEvent(WakeType());
}

void TransitionHost::Reap(TTransThread* thread) {
  // While closing, StopAndWait serves queued events with its workers in
  // hand and deletes them itself: deleting one here would pull it from under it.
  if (closing_) return;
  auto it = std::find(workers_.begin(), workers_.end(), thread);
  if (it == workers_.end()) return;
  workers_.erase(it);
  thread->wait();                       // finished is sent just before the thread really ends
  { std::lock_guard lock(handOver_); }  // what the worker wrote last
  if (FrameLog* log = FrameLog::Active()) log->End(thread->Effect);
  std::function<void()> handler = std::move(thread->OnTerminate);
  delete thread;
  if (handler && !closing_) handler();
}

TTransThread* RunTransition(TransitionHost& host, const QImage& surface, const QImage& newPicture,
                            int32_t effect, int32_t framePeriod, int32_t frameCount, bool wait) {
  // A fresh seed from the clock for every transition.
  const auto seed = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
  TransitionState& s = host.State;
  s.FinishRequested = false;
  s.SkipRequested = false;
  s.TransitionRunning = true;
  s.FrameCount = frameCount;
  if (effect == 0 || host.closing_) {
    if (!host.closing_) {
      try {
        host.paint_(newPicture, newPicture.rect(), newPicture.rect());
        if (host.OnFrameEnd) host.OnFrameEnd();
      } catch (...) {
        // The show goes on without this picture.
      }
    }
    s.TransitionRunning = false;
    return nullptr;
  }
  auto* thread = new TTransThread(host, effect, framePeriod, frameCount, newPicture, surface, seed);
  if (!wait) return thread;
  while (s.TransitionRunning) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return nullptr;  // it may already have been deleted
}

}  // namespace saver
