// The transition runner: a worker thread computes each frame of an effect
// and every paint onto the display runs in the user-interface thread, which
// the worker waits for.
#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <vector>

#include "trans/paint_target.h"

namespace saver {

class TTransThread;

// Shared by the user-interface thread and the worker. The worker reads the
// stop flags once per frame and clears TransitionRunning and
// CurrentTransition at its very end; the rest is written by the UI thread.
struct TransitionState {
  std::atomic<bool> TransitionRunning{false};
  std::atomic<bool> FinishRequested{false};
  std::atomic<bool> SkipRequested{false};
  // Never cleared: only set when the show is ending.
  std::atomic<bool> SkipFinalFrame{false};
  // The running worker, or null. The UI thread may use the object it reads
  // here until it returns to its event loop.
  std::atomic<TTransThread*> CurrentTransition{nullptr};
  int32_t FrameCount = 64;  // of the last start; UI thread only
};

// Frames for a window width and a speed 1 (smooth) to 10 (fast); other
// speeds are clamped into that range, and at least one frame is made.
int32_t FrameCountFor(int32_t width, int32_t speed);

// A family routine paints its effects through a target; member is 1-based
// within the family.
using FamilyRoutine = void (*)(PaintTarget& target, int32_t member);
struct EffectFamily {
  int32_t first, last;
  FamilyRoutine run;
};
// The families by effect number. Effects no family covers paint no frames
// (the final paint still shows the new picture).
std::span<const EffectFamily> EffectFamilies();
void DispatchEffect(std::span<const EffectFamily> families, PaintTarget& target, int32_t effect);

// The user-interface side of transitions onto one display: the paint
// callback and the workers not yet cleaned up. Create, use and destroy it in
// the UI thread; destroying it stops and waits for its workers first.
class TransitionHost {
 public:
  using PaintFn = std::function<void(const QImage& picture, QRect source, QRect target)>;

  TransitionHost(TransitionState& state, PaintFn paint);
  ~TransitionHost();
  TransitionHost(const TransitionHost&) = delete;
  TransitionHost& operator=(const TransitionHost&) = delete;

  // For the display's destruction: stops every worker without its final
  // paint, waits for it while serving the paint it may be blocked in, and
  // drops terminate handlers. Later transitions paint nothing.
  void StopAndWait();
  bool Closing() const { return closing_; }

  TransitionState& State;
  // Called in the UI thread after the paints of each frame and after the
  // final paint: the time to show what they painted.
  std::function<void()> OnFrameEnd;
  // When set, a composed frame is drawn straight onto what the display
  // presents: the UI thread runs compose on that surface and holds `changed`
  // for the frame's end, as it holds painted rectangles. Unset, frames are
  // composed in the work picture and painted through the paint callback.
  std::function<void(const QRegion& changed, const PaintTarget::ComposeFn& compose)> Compose;
  // How the worker runs an effect number 1..120; tests put a stand-in here.
  std::function<void(PaintTarget&, int32_t effect)> Dispatch;

 private:
  friend class TTransThread;
  friend TTransThread* RunTransition(TransitionHost&, const QImage&, const QImage&, int32_t,
                                     int32_t, int32_t, bool);
  class Receiver;
  // A worker's call into the UI thread: a paint it waits for (done set when
  // served), or the end of a frame (paint null).
  struct Request {
    TTransThread* thread;
    void (TTransThread::*paint)();
    std::exception_ptr* failure;
    bool* done;
  };
  // The hand-over goes through our own lock in both directions, so that
  // every write before a request is seen by its service and the reverse; the
  // UI thread is only woken through Qt, by an event it made itself.
  void Ask(const Request& request);
  void ServeRequests();
  void Reap(TTransThread* thread);

  std::unique_ptr<Receiver> ui_;  // lives in the UI thread; only our wake events reach it
  QObject reaper_;                // the workers' ends are queued onto it
  PaintFn paint_;
  std::vector<TTransThread*> workers_;
  std::atomic<bool> closing_{false};
  std::mutex handOver_;
  std::condition_variable served_;
  std::deque<Request> requests_;  // guarded by handOver_
  QEvent* wake_ = nullptr;        // guarded by handOver_; null while posted
};

// One transition. It starts at once; when it has ended and freed its
// pictures, the UI thread runs OnTerminate and deletes the object.
class TTransThread : public QThread {
 public:
  // oldSurface: what the display shows now; its rectangle (0, 0, picture
  // size) is copied here, in the creating thread.
  TTransThread(TransitionHost& host, int32_t effect, int32_t framePeriod, int32_t frameCount,
               const QImage& picture, const QImage& oldSurface, uint32_t seed);
  ~TTransThread() override;

  void Execute();
  // Copy SourceRect of one picture to TargetRect of the display; they run in
  // the UI thread while the worker waits.
  void PaintFromNew();
  void PaintFromOld();
  void PaintFromWork();
  // Runs the pending compose on the display's surface (see
  // TransitionHost::Compose); in the UI thread while the worker waits.
  void ComposeOnDisplay();

  // Set by the UI thread any time before it returns to its event loop.
  std::function<void()> OnTerminate;

  int32_t Effect;
  QImage NewPicture, OldPicture, WorkPicture;
  int32_t FramePeriod;
  int32_t PictureWidth, PictureHeight;
  IntRect SourceRect, TargetRect;

 protected:
  void run() override { Execute(); }

 private:
  class Target;
  void Synchronize(void (TTransThread::*paint)());
  // Queues the host's frame end behind the paints already queued.
  void EndFrame();
  void Draw(const QImage& picture);

  // The compose ComposeOnDisplay runs, set by the worker just before.
  const QRegion* pendingChanged_ = nullptr;
  const PaintTarget::ComposeFn* pendingCompose_ = nullptr;
  TransitionHost& host_;
  TransitionState& state_;
  std::function<void(PaintTarget&, int32_t)> dispatch_;
  int32_t frameCount_;
  std::mt19937 random_;
};

// Paints newPicture onto the host's display with an effect 0..120 (0: at
// once, without a thread; outside 0..120: a random one). surface is what
// the display shows now. Returns the worker, or null when none was made; it
// stays valid until the UI thread returns to its event loop. wait: serve
// events until the transition has ended.
TTransThread* RunTransition(TransitionHost& host, const QImage& surface, const QImage& newPicture,
                            int32_t effect, int32_t framePeriod, int32_t frameCount,
                            bool wait = false);

}  // namespace saver
