/*
 * Times the paints of one transition at a time and reduces them to a single line of figures. Begin
 * resets the run, Presented stores a time for each paint together with the idle frames counted
 * since the last one, and End passes both lists to SummarizeFrames and writes the result. Calls to
 * Presented or End outside a run do nothing. One FrameLog serves the whole program, created by
 * Enable either directly or from the environment on the first call of Active.
 */
#include "trans/frame_log.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace saver {

namespace {

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Widened before multiplying, because three seconds in nanoseconds already exceed 32 bits.
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Adds up the time of all threads of the process, so a run's figure can exceed its wall time.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Returns a reference to the pointer so that Enable can set it.
FrameLog*& Instance() {
  static FrameLog* log = nullptr;
  return log;
}

bool EnableFromEnvironment() {
  const char* name = std::getenv("SAVER_FRAME_LOG");
  if (!name || !*name) return false;
  std::FILE* out = std::strcmp(name, "-") == 0 ? stderr : std::fopen(name, "a");
  if (!out) return false;
  FrameLog::Enable(out);
  return true;
}

}  // namespace

FrameStats SummarizeFrames(int32_t effect, int32_t frameCount,
                           const std::vector<int64_t>& presentedNs, double cpuMs,
                           const std::vector<int32_t>& idleFrames, double framePeriodMs) {
  FrameStats s;
  s.effect = effect;
  s.frameCount = frameCount;
  s.presented = int32_t(presentedNs.size());
  s.cpuMs = cpuMs;
  // An interval needs two presents; with fewer, the timing figures stay zero.
  if (presentedNs.size() < 2) return s;
  std::vector<double> gaps;
  gaps.reserve(presentedNs.size() - 1);
  for (size_t i = 1; i < presentedNs.size(); ++i) {
    const double gap = double(presentedNs[i] - presentedNs[i - 1]) / 1e6;
    // With a period of 10 ms and 2 idle frames, a 50 ms gap counts as 50 - 20 = 30. A 24 ms gap
    // would leave only 4, so its even share, 24 / 3 = 8, is used instead. The lower bound keeps a
    // gap from shrinking to zero or below when idle frames ran faster than the period.
    const int32_t idle = i < idleFrames.size() ? std::max(idleFrames[i], 0) : 0;
    // The effect's own still frames are no wait; what they leave over is.
    gaps.push_back(idle > 0 ? std::max(gap - idle * framePeriodMs, gap / (idle + 1)) : gap);
  }
  s.wallMs = double(presentedNs.back() - presentedNs.front()) / 1e6;
  s.framesPerSecond = s.wallMs > 0 ? double(gaps.size()) * 1000.0 / s.wallMs : 0;
  // Gap k ends at present k + 1, hence the added 1. This has to happen before the sort, which
  // loses the positions.
  const size_t longest = size_t(std::max_element(gaps.begin(), gaps.end()) - gaps.begin()) + 1;
  s.maxAt = int32_t(longest);
  s.maxEndMs = double(presentedNs[longest]) / 1e6;
  s.late = int32_t(
      std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > kLateFrameMs; }));
  std::sort(gaps.begin(), gaps.end());
  // Nearest rank.
  auto rank = [&](double q) {
    // Adding just under 1 rounds a fraction up and leaves whole products alone: for 5 gaps the
    // median is 2.5, so the 3rd; for 10 gaps the 99th percentile is 9.9, so the 10th, the longest.
    size_t k = size_t(q * double(gaps.size()) + 0.999999);
    return gaps[std::clamp<size_t>(k, 1, gaps.size()) - 1];
  };
  s.p50Ms = rank(0.50);
  s.p99Ms = rank(0.99);
  s.maxMs = gaps.back();
  return s;
}

std::string FrameStatsJson(const FrameStats& s) {
  char line[400];
  std::snprintf(line, sizeof line,
                "{\"effect\":%d,\"frames\":%d,\"presented\":%d,\"wall_ms\":%.1f,\"fps\":%.2f,"
                "\"p50_ms\":%.2f,\"p99_ms\":%.2f,\"max_ms\":%.2f,\"late\":%d,\"cpu_ms\":%.1f,"
                "\"max_at\":%d,\"max_end_ms\":%.3f}",
                s.effect, s.frameCount, s.presented, s.wallMs, s.framesPerSecond, s.p50Ms, s.p99Ms,
                s.maxMs, s.late, s.cpuMs, s.maxAt, s.maxEndMs);
  return line;
}

FrameLog* FrameLog::Active() {
  // A static initializer runs once, so the variable is read on the first call only. Enable has to
  // go through Instance, because calling Active from inside this initializer would re-enter it.
  static const bool fromEnvironment = EnableFromEnvironment();
  (void)fromEnvironment;
  return Instance();
}

void FrameLog::Enable(std::FILE* out) {
  // A later call points the log elsewhere: each reader gets its own lines.
  if (Instance())
    Instance()->out_ = out;
  else
    Instance() = new FrameLog(out);  // lives as long as the program
}

void FrameLog::Begin(int32_t frameCount, double framePeriodMs) {
  running_ = true;
  frameCount_ = frameCount;
  framePeriodMs_ = framePeriodMs;
  idle_ = 0;
  presented_.clear();
  // Room for the expected paints and a few more, so that the lists rarely need to grow while
  // frames are being timed.
  presented_.reserve(size_t(std::max(frameCount, 0)) + 8);
  idleBefore_.clear();
  idleBefore_.reserve(size_t(std::max(frameCount, 0)) + 8);
  cpuStartMs_ = ProcessCpuMs();
}

void FrameLog::Presented() {
  if (!running_) return;
  presented_.push_back(NowNs());
  // Both lists grow together, so entry i of each describes the same paint. The exchange reads and
  // clears the counter in one step, and a frame noted by the worker at that moment is counted for
  // this paint or the next, not lost.
  idleBefore_.push_back(idle_.exchange(0, std::memory_order_relaxed));
}

void FrameLog::End(int32_t effect) {
  if (!running_) return;
  running_ = false;
  last_ = SummarizeFrames(effect, frameCount_, presented_, ProcessCpuMs() - cpuStartMs_,
                          idleBefore_, framePeriodMs_);
  if (out_) {
    std::fprintf(out_, "%s\n", FrameStatsJson(last_).c_str());
    // Makes each line readable as soon as its transition ends.
    std::fflush(out_);
  }
}

}  // namespace saver
