#include "trans/transition.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/gui_app.h"
#include "support/recording_target.h"
#include "trans/slide.h"
#include "trans/unfold.h"
#include "trans/zoom_fade.h"
#include "trans/shapes.h"

namespace saver {
namespace {

using From = PaintTarget::From;
using test::RecordingTarget;

QImage Solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// ---------------------------------------------------------------- frame count

TEST(FrameCount, FromWidthAndSpeed) {
  const struct {
    int32_t width, speed, frames;
  } cases[] = {
      {800, 1, 800},
      {800, 5, 100},
      {800, 6, 60},
      {800, 9, 8},
      {800, 10, 4},
      {1024, 1, 1024},
      {1024, 3, 400},
      {1024, 4, 256},
      {1024, 7, 32},
      {1024, 10, 4},
      {1280, 3, 424},
      {1280, 10, 128},
      {1366, 10, 136},
      {1920, 7, 272},
      {801, 1, 800},
      // Speeds outside 1..10 are clamped; there is always a frame.
      {800, 0, 800},
      {1024, -3, 1024},
      {800, 11, 4},
      {1280, 99, 128},
      {30, 10, 1},
      {0, 4, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameCountFor(c.width, c.speed), c.frames) << c.width << " at speed " << c.speed;
}

// ----------------------------------------------------------------------- TFold

struct FoldStep {
  IntRect reveal, paint;
  bool more;
};
struct FoldCase {
  const char* name;
  int32_t x, y, extentX, extentY, steps;
  double deltaX, deltaY;
  std::vector<FoldStep> expected;
};

class FoldSteps : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldSteps, RevealAndPaintRectangles) {
  const FoldCase& c = GetParam();
  TFold fold;
  fold.Init(c.x, c.y, c.extentX, c.extentY, c.steps, c.deltaX, c.deltaY, 10, 10);
  for (size_t i = 0; i < c.expected.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    EXPECT_EQ(fold.Step(), c.expected[i].more);
    EXPECT_EQ(fold.RevealRect, c.expected[i].reveal);
    EXPECT_EQ(fold.PaintRect, c.expected[i].paint);
  }
  // Spent: nothing changes any more.
  const IntRect last = fold.RevealRect;
  EXPECT_FALSE(fold.Step());
  EXPECT_EQ(fold.RevealRect, last);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoldSteps,
                         ::testing::Values(FoldCase{"MovesRight",
                                                    0,
                                                    0,
                                                    4,
                                                    10,
                                                    3,
                                                    3,
                                                    0,
                                                    {{{0, 0, 4, 10}, {0, 0, 4, 10}, true},
                                                     {{3, 0, 7, 10}, {3, 0, 7, 10}, true},
                                                     {{6, 0, 10, 10}, {6, 0, 10, 10}, false}}},
                                           // Negative extent reaches left of X; 6.5 and 2.5 round
                                           // to even; the last step is clipped at the left edge.
                                           FoldCase{"NegativeExtentRoundsHalvesToEvenAndClips",
                                                    10,
                                                    0,
                                                    -4,
                                                    10,
                                                    3,
                                                    -3.5,
                                                    0,
                                                    {{{6, 0, 10, 10}, {6, 0, 10, 10}, true},
                                                     {{2, 0, 6, 10}, {2, 0, 6, 10}, true},
                                                     {{0, 0, 3, 10}, {0, 0, 3, 10}, false}}},
                                           // Wholly left of the picture it paints nothing; touching
                                           // the edge counts as visible.
                                           FoldCase{"OutsideIsEmptyAndTheEdgeCounts",
                                                    -8,
                                                    0,
                                                    4,
                                                    10,
                                                    3,
                                                    4,
                                                    0,
                                                    {{{}, {}, true},
                                                     {{0, 0, 0, 10}, {0, 0, 0, 10}, true},
                                                     {{0, 0, 4, 10}, {0, 0, 4, 10}, false}}},
                                           FoldCase{"MovesUpOutOfTheTop",
                                                    0,
                                                    4,
                                                    10,
                                                    -4,
                                                    3,
                                                    0,
                                                    -4,
                                                    {{{0, 0, 10, 4}, {0, 0, 10, 4}, true},
                                                     {{0, 0, 10, 0}, {0, 0, 10, 0}, true},
                                                     {{}, {}, false}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// -------------------------------------------------------------------- dispatch

using Calls = std::vector<RecordingTarget::Call>;

Calls Record(const std::function<void(PaintTarget&)>& run) {
  RecordingTarget target(Solid(40, 24, qRgb(0, 0, 255)), Solid(40, 24, qRgb(255, 0, 0)), 8);
  run(target);
  return target.calls;
}

bool SameCalls(const Calls& a, const Calls& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].from != b[i].from || !(a[i].source == b[i].source) || !(a[i].target == b[i].target) ||
        a[i].frame != b[i].frame)
      return false;
  return true;
}

TEST(EffectDispatch, EachNumberRunsItsFamilyMember) {
  const struct {
    int32_t effect;
    FamilyRoutine family;
    int member;
  } cases[] = {{1, RunSlide, 1},          {22, RunSlide, 22},       {23, RunUnfold, 1},
               {64, RunUnfold, 42},       {65, RunLineDrop, 1},     {69, RunBoxOut, 1},
               {70, RunBoxIn, 1},         {76, RunEllipse, 6},      {77, RunPolygonSweep, 1},
               {95, RunPolygonSweep, 19}, {98, RunRandomShapes, 3}, {102, RunSweepInOut, 2},
               {103, RunZoom, 1},         {114, RunZoom, 12},       {115, RunFade, 1},
               {116, RunFade, 2},         {117, RunFadeUnfold, 1},  {120, RunFadeUnfold, 4}};
  for (const auto& c : cases) {
    const Calls dispatched = Record(
        [&](PaintTarget& t) { DispatchEffect(EffectFamilies(), t, c.effect); });
    const Calls direct = Record([&](PaintTarget& t) { c.family(t, c.member); });
    EXPECT_FALSE(direct.empty());
    EXPECT_TRUE(SameCalls(dispatched, direct)) << "effect " << c.effect;
  }
  // Neighbouring members differ, so a wrong member index would show above.
  EXPECT_FALSE(SameCalls(Record([](PaintTarget& t) { RunUnfold(t, 1); }),
                         Record([](PaintTarget& t) { RunUnfold(t, 2); })));
}

TEST(EffectDispatch, NumbersWithoutAFamilyPaintNothing) {
  for (int32_t effect : {0, 121, -1})
    EXPECT_TRUE(
        Record([&](PaintTarget& t) { DispatchEffect(EffectFamilies(), t, effect); }).empty())
        << "effect " << effect;
}

// ---------------------------------------------------------------------- runner

constexpr int kW = 32, kH = 8;
const QRgb kOld = qRgb(200, 0, 0), kNew = qRgb(0, 0, 200);

// The display: the window's paint callback draws onto `surface` and counts.
struct Display {
  QImage surface = Solid(kW, kH, kOld);
  int paints = 0;
  std::vector<QRect> targets;
  bool offUiThread = false;
  std::function<void(const QImage& picture, QRect source)> onPaint;

  TransitionHost::PaintFn Paint() {
    return [this](const QImage& picture, QRect source, QRect target) {
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) offUiThread = true;
      QPainter p(&surface);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(target, picture, source);
      p.end();
      ++paints;
      targets.push_back(target);
      if (onPaint) onPaint(picture, source);
    };
  }
  int NewColumns() const {
    int n = 0;
    for (int x = 0; x < surface.width(); ++x) n += surface.pixel(x, 0) == kNew;
    return n;
  }
};

// A stand-in family: frame f shows column f of the new picture, with the
// usual frame loop.
void ColumnSweep(PaintTarget& t) {
  for (int f = 0; f < t.FrameCount; ++f) {
    t.StartFrame();
    const int x = f % t.PictureWidth;
    t.Paint(From::New, {x, 0, x + 1, t.PictureHeight}, {x, 0, x + 1, t.PictureHeight});
    if (t.StopRequested()) return;
    t.WaitFrame();
  }
}

// Aborts the program when the scope is not left in time: a deadlock would
// otherwise hang the whole run.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "transition test deadlocked\n");
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

class TransitionRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GuiApp();
    host = std::make_unique<TransitionHost>(state, display.Paint());
    host->Dispatch = [this](PaintTarget& t, int32_t effect) {
      dispatched = effect;
      ColumnSweep(t);
    };
  }

  // Serves the UI thread until the worker's end handler has run.
  bool RunToEnd(TTransThread* thread, std::function<void()> onEnd = {}) {
    if (!thread) return false;
    QEventLoop loop;
    bool ended = false;
    thread->OnTerminate = [&] {
      ended = true;
      if (onEnd) onEnd();
      loop.quit();
    };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return ended;
  }

  TTransThread* Start(int32_t effect, int32_t frames, int32_t period = 1, bool wait = false) {
    return RunTransition(*host, display.surface, newPicture, effect, period, frames, wait);
  }

  TransitionState state;
  Display display;
  std::unique_ptr<TransitionHost> host;
  std::atomic<int32_t> dispatched{-1000};
  QImage newPicture = Solid(kW, kH, kNew);
};

TEST_F(TransitionRunner, EffectZeroPaintsAtOnceWithoutAThread) {
  state.FinishRequested = true;
  state.SkipRequested = true;
  EXPECT_EQ(Start(0, 32), nullptr);
  EXPECT_EQ(display.paints, 1);
  EXPECT_EQ(display.targets.at(0), QRect(0, 0, kW, kH));
  EXPECT_EQ(display.NewColumns(), kW);
  EXPECT_FALSE(state.TransitionRunning);
  EXPECT_EQ(state.CurrentTransition.load(), nullptr);
  EXPECT_FALSE(state.FinishRequested);
  EXPECT_FALSE(state.SkipRequested);
  EXPECT_EQ(dispatched.load(), -1000);
}

// A stop requested before the start is cleared by the start: every frame is
// painted, in the UI thread and no faster than the frame period.
TEST_F(TransitionRunner, RunsEveryFrameInTheUiThreadThenPaintsTheWholePicture) {
  state.FinishRequested = true;
  state.SkipRequested = true;
  QElapsedTimer clock;
  clock.start();
  TTransThread* thread = Start(5, kW, 3);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(state.TransitionRunning);
  EXPECT_EQ(state.CurrentTransition.load(), thread);
  ASSERT_TRUE(RunToEnd(thread));
  EXPECT_GE(clock.elapsed(), (kW - 1) * 3);
  EXPECT_EQ(dispatched.load(), 5);
  EXPECT_FALSE(display.offUiThread);
  ASSERT_EQ(display.paints, kW + 1);
  EXPECT_EQ(display.targets.at(7), QRect(7, 0, 1, kH));
  EXPECT_EQ(display.targets.back(), QRect(0, 0, kW, kH));
  EXPECT_EQ(display.NewColumns(), kW);
}

// The pieces of a frame are shown together: one frame end after each frame's
// paints, and one after the final paint, in the UI thread; effect 0 too.
TEST_F(TransitionRunner, EachFrameEndsOnceAfterItsPaints) {
  std::vector<int> endsAfter;
  bool offUiThread = false;
  host->OnFrameEnd = [&] {
    offUiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    endsAfter.push_back(display.paints);
  };
  host->Dispatch = [](PaintTarget& t, int32_t) {
    for (int frame = 0; frame < 4; ++frame) {
      t.StartFrame();
      for (int piece = 0; piece < 3; ++piece) {
        const IntRect r{piece, 0, piece + 1, 1};
        t.Paint(PaintTarget::From::New, r, r);
      }
      if (frame == 3) break;  // the last frame is left to the final paint
      t.WaitFrame();
    }
  };
  ASSERT_TRUE(RunToEnd(Start(7, 4)));
  EXPECT_EQ(endsAfter, (std::vector<int>{3, 6, 9, 13}));
  EXPECT_FALSE(offUiThread);
  endsAfter.clear();
  Start(0, 4);
  EXPECT_EQ(endsAfter, (std::vector<int>{14}));
}

// With a display that lets frames be composed on its surface, the crossfade
// blends there in the UI thread, each frame shown at its end, and the only
// paint is the final one; without, it goes through the work picture.
TEST_F(TransitionRunner, ComposedFramesAreDrawnOnTheDisplayInTheUiThread) {
  host->Dispatch = [](PaintTarget& t, int32_t effect) {
    DispatchEffect(EffectFamilies(), t, effect);
  };
  std::vector<QRect> composed;
  std::vector<int> endsAfter;
  bool offUiThread = false;
  host->Compose = [&](const QRegion& changed, const PaintTarget::ComposeFn& compose) {
    offUiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    compose(display.surface);
    composed.push_back(changed.boundingRect());
  };
  host->OnFrameEnd = [&] { endsAfter.push_back(int(composed.size())); };
  // Eight frames: the opacity steps by 95, so two frames, at 95 and 190.
  ASSERT_TRUE(RunToEnd(Start(115, 8)));
  EXPECT_FALSE(offUiThread);
  EXPECT_EQ(composed, (std::vector<QRect>{QRect(0, 0, kW, kH), QRect(0, 0, kW, kH)}));
  EXPECT_EQ(endsAfter, (std::vector<int>{1, 2}));  // the last frame ends with the final paint
  EXPECT_EQ(display.paints, 1) << "only the final paint";
  EXPECT_EQ(display.NewColumns(), kW);

  host->Compose = nullptr;
  composed.clear();
  display.paints = 0;
  display.surface = Solid(kW, kH, kOld);
  ASSERT_TRUE(RunToEnd(Start(115, 8)));
  EXPECT_TRUE(composed.empty());
  EXPECT_EQ(display.paints, 3) << "two frames from the work picture and the final paint";
}

TEST_F(TransitionRunner, TheEndHandlerRunsInTheUiThreadOnceTheFlagsAreCleared) {
  TTransThread* thread = Start(3, 4);
  bool inUiThread = false, running = true;
  TTransThread* current = thread;
  ASSERT_TRUE(RunToEnd(thread, [&] {
    inUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    running = state.TransitionRunning;
    current = state.CurrentTransition;
  }));
  EXPECT_TRUE(inUiThread);
  EXPECT_FALSE(running);
  EXPECT_EQ(current, nullptr);
}

struct SkipCase {
  const char* name;
  bool skipFinalFrame;
  int paints, newColumns;
};

class TransitionSkip : public TransitionRunner, public ::testing::WithParamInterface<SkipCase> {};

// The request comes while the fifth column is painted: that frame ends the
// effect; then the whole picture follows unless the final frame is skipped.
TEST_P(TransitionSkip, StopsAfterTheCurrentFrame) {
  display.onPaint = [this](const QImage&, QRect) {
    if (display.paints == 5) {
      state.SkipRequested = true;
      if (GetParam().skipFinalFrame) state.SkipFinalFrame = true;
    }
  };
  ASSERT_TRUE(RunToEnd(Start(9, 1000)));
  EXPECT_EQ(display.paints, GetParam().paints);
  EXPECT_EQ(display.NewColumns(), GetParam().newColumns);
  EXPECT_FALSE(state.TransitionRunning);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransitionSkip,
                         ::testing::Values(SkipCase{"NewPictureShownWhole", false, 6, kW},
                                           SkipCase{"PartialFrameStays", true, 5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransitionRunner, NumbersOutsideTheListDrawAnEffect) {
  for (int32_t effect : {121, -5, 100000}) {
    dispatched = -1000;
    ASSERT_TRUE(RunToEnd(Start(effect, 2)));
    EXPECT_GE(dispatched.load(), 1) << effect;
    EXPECT_LE(dispatched.load(), 120) << effect;
  }
  ASSERT_TRUE(RunToEnd(Start(120, 2)));
  EXPECT_EQ(dispatched.load(), 120);
}

// Only the picture's rectangle of a larger display is taken, as it was when
// the transition started.
TEST_F(TransitionRunner, OldPictureIsTheDisplayAsItWasAtTheStart) {
  display.surface = QImage(kW + 10, kH + 6, QImage::Format_RGB32);
  for (int y = 0; y < display.surface.height(); ++y)
    for (int x = 0; x < display.surface.width(); ++x)
      display.surface.setPixel(x, y, qRgb(x * 5, y * 9, 77));
  const QImage before = display.surface.copy(0, 0, kW, kH);
  QImage seen;
  display.onPaint = [&](const QImage& picture, QRect source) {
    if (seen.isNull()) seen = picture.copy(source);
  };
  host->Dispatch = [](PaintTarget& t, int32_t) {
    t.Paint(From::Old, {0, 0, t.PictureWidth, t.PictureHeight},
            {0, 0, t.PictureWidth, t.PictureHeight});
  };
  TTransThread* thread = Start(1, 4);
  display.surface.fill(Qt::white);  // the UI goes on drawing before the worker paints
  ASSERT_TRUE(RunToEnd(thread));
  EXPECT_EQ(seen, before);
}

// A failure in the effect ends the run without the final paint; the flags are
// still cleared and the end handler still runs.
TEST_F(TransitionRunner, AFailingEffectLeavesItsFrameAndStillEnds) {
  host->Dispatch = [](PaintTarget& t, int32_t) {
    t.Paint(From::New, {0, 0, 2, kH}, {0, 0, 2, kH});
    throw std::runtime_error("effect failed");
  };
  ASSERT_TRUE(RunToEnd(Start(1, 4)));
  EXPECT_EQ(display.paints, 1);
  EXPECT_EQ(display.NewColumns(), 2);
  EXPECT_FALSE(state.TransitionRunning);
  EXPECT_EQ(state.CurrentTransition.load(), nullptr);
}

TEST_F(TransitionRunner, WaitingServesThePaintsUntilTheEnd) {
  EXPECT_EQ(Start(2, 6, 1, true), nullptr);
  EXPECT_FALSE(state.TransitionRunning);
  EXPECT_EQ(display.paints, 7);
  EXPECT_EQ(display.NewColumns(), kW);
}

struct StopCase {
  const char* name;
  int paintsFirst;  // served before the display goes away
};

class TransitionShutdown : public TransitionRunner,
                           public ::testing::WithParamInterface<StopCase> {};

// The display goes away while a long transition runs: the worker may be
// blocked in a paint the UI thread has not served. Nothing may hang, no
// paint may reach the display afterwards and no end handler may run.
TEST_P(TransitionShutdown, DestroyingTheHostStopsAndWaitsForTheWorker) {
  TTransThread* thread = Start(1, 1000000);
  bool ended = false;
  thread->OnTerminate = [&] { ended = true; };
  if (GetParam().paintsFirst > 0) {
    QEventLoop loop;
    display.onPaint = [&](const QImage&, QRect) {
      if (display.paints == GetParam().paintsFirst) loop.quit();
    };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    display.onPaint = nullptr;
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // it queues its first paint
  }
  ASSERT_EQ(display.paints, GetParam().paintsFirst);
  {
    Watchdog watchdog(std::chrono::seconds(20));
    host.reset();
  }
  EXPECT_EQ(display.paints, GetParam().paintsFirst);
  EXPECT_FALSE(state.TransitionRunning);
  EXPECT_EQ(state.CurrentTransition.load(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ended);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransitionShutdown,
                         ::testing::Values(StopCase{"BlockedInItsFirstPaint", 0},
                                           StopCase{"BetweenFrames", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransitionRunner, AfterStopAndWaitNothingMorePaints) {
  host->StopAndWait();
  EXPECT_EQ(Start(0, 4), nullptr);
  EXPECT_EQ(Start(3, 4), nullptr);
  EXPECT_EQ(display.paints, 0);
  EXPECT_FALSE(state.TransitionRunning);
}

}  // namespace
}  // namespace saver
