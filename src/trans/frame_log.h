// Measurement aid: a log of how the frames of each transition reached the
// screen. Off unless SAVER_FRAME_LOG names a file (or "-" for stderr); then
// every transition appends one JSON line. All calls come from the UI thread
// but NoteIdleFrame, which the transition's worker makes.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace saver {

struct FrameStats {
  int32_t effect = 0;
  int32_t frameCount = 0;  // asked of the effect
  int32_t presented = 0;   // paints that reached the window
  double wallMs = 0;       // first to last presented frame
  double framesPerSecond = 0;
  double p50Ms = 0, p99Ms = 0;  // intervals between presented frames
  double maxMs = 0;             // the longest of them: a stall shows here
  // When that longest interval ended (CLOCK_MONOTONIC, ms) and at which
  // present: ties a stall to a trace of the whole process.
  double maxEndMs = 0;
  int32_t maxAt = 0;
  // Frames in which the effect changed nothing are not presented; an
  // interval that spans them counts only its time beyond them.
  int32_t late = 0;  // intervals over kLateFrameMs
  double cpuMs = 0;  // the whole process, from start to end of the run
};

inline constexpr double kLateFrameMs = 13.5;

// Interval statistics of presentation times (nanoseconds, ascending).
// idleFrames[i]: the frames of framePeriodMs that changed nothing on screen
// just before present i (none when empty).
FrameStats SummarizeFrames(int32_t effect, int32_t frameCount,
                           const std::vector<int64_t>& presentedNs, double cpuMs,
                           const std::vector<int32_t>& idleFrames = {}, double framePeriodMs = 0);
std::string FrameStatsJson(const FrameStats& s);

class FrameLog {
 public:
  // The log the environment asks for, or null.
  static FrameLog* Active();
  // For a program that reads the figures itself (the delivery benchmark);
  // called again, the lines go to the new file.
  static void Enable(std::FILE* out);

  void Begin(int32_t frameCount, double framePeriodMs = 0);
  void Presented();
  // A frame of the running transition that changed nothing on screen.
  void NoteIdleFrame() { idle_.fetch_add(1, std::memory_order_relaxed); }
  // effect: the one that ran (a random choice is made by the worker).
  void End(int32_t effect);
  const FrameStats& Last() const { return last_; }

 private:
  explicit FrameLog(std::FILE* out) : out_(out) {}
  std::FILE* out_;
  bool running_ = false;
  int32_t frameCount_ = 0;
  double framePeriodMs_ = 0;
  double cpuStartMs_ = 0;
  std::atomic<int32_t> idle_{0};  // since the last present
  std::vector<int64_t> presented_;
  std::vector<int32_t> idleBefore_;  // idle frames before each present
  FrameStats last_;
};

// Cheap enough for every paint: one pointer test when the log is off.
inline void NoteFramePresented() {
  if (FrameLog* log = FrameLog::Active()) log->Presented();
}

}  // namespace saver
