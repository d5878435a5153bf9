#include "trans/frame_log.h"

#include <gtest/gtest.h>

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
  };
  const Case cases[] = {
      // Gaps 9, 9, 22, 9: one late frame, the worst gap is the 99th percentile.
      {AtMs({0, 9, 18, 40, 49}), 5, 1, 9, 22, 22, 4000.0 / 49},
      // 13.5 ms itself is on time.
      {AtMs({0, 13.5, 27}), 3, 0, 13.5, 13.5, 13.5, 2000.0 / 27},
      // One frame has no interval.
      {AtMs({5}), 1, 0, 0, 0, 0, 0},
      {{}, 0, 0, 0, 0, 0, 0},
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
}

}  // namespace
}  // namespace saver
