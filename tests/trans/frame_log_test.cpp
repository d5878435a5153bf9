#include "trans/frame_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace saver {
namespace {

std::vector<int64_t> AtMs(std::initializer_list<double> ms) {
  std::vector<int64_t> ns;
  for (double m : ms) ns.push_back(int64_t(m * 1e6));
  return ns;
}

TEST(FrameLogTest, IntervalStatistics) {
  struct Case {
    std::vector<int64_t> times;
    int32_t presented, late;
    double p50, p99, max, fps;
    int32_t maxAt;  // the present that ends the longest interval
    double maxEndMs;
  };
  const Case cases[] = {
      // Gaps 9, 9, 22, 9: one late frame, the worst gap is the 99th percentile.
      {AtMs({0, 9, 18, 40, 49}), 5, 1, 9, 22, 22, 4000.0 / 49, 3, 40},
      // 13.5 ms itself is on time; of equal intervals the first counts.
      {AtMs({0, 13.5, 27}), 3, 0, 13.5, 13.5, 13.5, 2000.0 / 27, 1, 13.5},
      // One frame has no interval.
      {AtMs({5}), 1, 0, 0, 0, 0, 0, 0, 0},
      {{}, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const FrameStats s = SummarizeFrames(7, 64, c.times, 12.5);
    EXPECT_EQ(s.effect, 7);
    EXPECT_EQ(s.presented, c.presented);
    EXPECT_EQ(s.late, c.late);
    EXPECT_NEAR(s.p50Ms, c.p50, 1e-9);
    EXPECT_NEAR(s.p99Ms, c.p99, 1e-9);
    EXPECT_NEAR(s.maxMs, c.max, 1e-9);
    EXPECT_NEAR(s.framesPerSecond, c.fps, 1e-9);
    EXPECT_EQ(s.maxAt, c.maxAt);
    EXPECT_NEAR(s.maxEndMs, c.maxEndMs, 1e-9);
    EXPECT_EQ(s.cpuMs, 12.5);
  }
}

TEST(FrameLogTest, P99OfManyFramesIgnoresOneOutlierInTwoHundred) {
  std::vector<int64_t> t{0};
  for (int i = 1; i <= 200; ++i) t.push_back(t.back() + int64_t((i == 100 ? 40 : 9) * 1e6));
  const FrameStats s = SummarizeFrames(1, 200, t, 0);
  EXPECT_EQ(s.late, 1);
  EXPECT_NEAR(s.p99Ms, 9, 1e-9);
  EXPECT_NEAR(s.maxMs, 40, 1e-9);  // while the stall still shows
}

// Frames in which the effect changed nothing are not presented: the
// interval across them is no stall unless it lasts longer than they do.
TEST(FrameLogTest, StillFramesOfTheEffectAreNoStall) {
  struct Case {
    std::vector<int64_t> times;
    std::vector<int32_t> idle;  // before each present
    double max;
    int32_t late;
  };
  const Case cases[] = {
      // Twenty still frames of 9.4 ms, then the final picture: on time.
      {AtMs({0, 9, 18, 206}), {0, 0, 0, 20}, 9, 0},
      // Two still frames cannot hide a wait of 150 ms.
      {AtMs({0, 9, 159}), {0, 0, 2}, 150 - 2 * 9.4, 1},
      // Still frames count at their period: what is left over shows.
      {AtMs({0, 9, 309}), {0, 0, 19}, 300 - 19 * 9.4, 1},
      // No idle frames recorded: the plain intervals.
      {AtMs({0, 9, 197}), {}, 188, 1},
  };
  for (const Case& c : cases) {
    const FrameStats s = SummarizeFrames(75, 288, c.times, 0, c.idle, 9.4);
    EXPECT_NEAR(s.maxMs, c.max, 1e-9);
    EXPECT_EQ(s.late, c.late);
    EXPECT_NEAR(s.wallMs, double(c.times.back()) / 1e6, 1e-9) << "the wall time stays whole";
  }
}

TEST(FrameLogTest, EnabledLogCountsOnlyPaintsOfARunningTransition) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  FrameLog::Enable(out);
  FrameLog* log = FrameLog::Active();
  ASSERT_NE(log, nullptr);
  NoteFramePresented();  // between transitions: not counted
  log->Begin(10);
  for (int i = 0; i < 3; ++i) NoteFramePresented();
  log->End(42);
  NoteFramePresented();
  EXPECT_EQ(log->Last().effect, 42);
  EXPECT_EQ(log->Last().frameCount, 10);
  EXPECT_EQ(log->Last().presented, 3);
  std::rewind(out);
  char line[400] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_EQ(std::string(line).rfind("{\"effect\":42,\"frames\":10,\"presented\":3,", 0), 0u)
      << line;

  // Still frames the worker notes between two presents: one here, so the
  // interval counts as two frames of half its length.
  log->NoteIdleFrame();  // between transitions: not counted
  log->Begin(10, 1000);
  NoteFramePresented();
  log->NoteIdleFrame();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  NoteFramePresented();
  log->End(75);
  EXPECT_GE(log->Last().wallMs, 30);
  EXPECT_NEAR(log->Last().maxMs, log->Last().wallMs / 2, 1e-6);
}

}  // namespace
}  // namespace saver
