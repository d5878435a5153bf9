// For the soak: notes when the player or its X server was ready to run but
// kept off the processors. Every 10 ms it reads each thread's time on a
// processor and waiting on a run queue (/proc/PID/task/TID/schedstat) and
// prints one line per thread that waited over 2 ms since the last look,
// "<end, CLOCK_MONOTONIC ms>\t<name>\t<tid>\t<waited ms>", and one per
// process that ran at all, "<end>\t<name>\trun\t<ms on processors>":
// what it ran itself may have kept its own threads waiting.
// Usage: wait_probe SECONDS NAME=PID... (exits when every process is gone).
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kLookMs = 10, kReportMs = 2;

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Watched {
  std::string name;
  std::string pid;
  std::map<std::string, double> waitedNs, ranNs;  // by thread, at the last look
};

// False once the process is gone.
bool Look(Watched& w, double now) {
  std::error_code ec;
  std::filesystem::directory_iterator tasks("/proc/" + w.pid + "/task", ec);
  if (ec) return false;
  double ranMs = 0;
  for (const auto& task : tasks) {
    double runNs = 0, waitNs = 0;
    if (!(std::ifstream(task.path() / "schedstat") >> runNs >> waitNs)) continue;
    const std::string tid = task.path().filename().string();
    const auto known = w.waitedNs.find(tid);
    if (known != w.waitedNs.end()) {
      if ((waitNs - known->second) / 1e6 > kReportMs)
        std::printf("%.3f\t%s\t%s\t%.1f\n", now, w.name.c_str(), tid.c_str(),
                    (waitNs - known->second) / 1e6);
      ranMs += (runNs - w.ranNs[tid]) / 1e6;
    }
    w.waitedNs[tid] = waitNs;
    w.ranNs[tid] = runNs;
  }
  if (ranMs >= 0.05) std::printf("%.3f\t%s\trun\t%.1f\n", now, w.name.c_str(), ranMs);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 2 ? std::atof(argv[1]) : 0;
  std::vector<Watched> watched;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq + 1 == arg.size()) continue;
    watched.push_back({arg.substr(0, eq), arg.substr(eq + 1), {}, {}});
  }
  if (seconds <= 0 || watched.empty()) {
    std::fprintf(stderr, "usage: wait_probe SECONDS NAME=PID...\n");
    return 1;
  }
  const double until = NowMs() + seconds * 1e3;
  for (double now = NowMs(); now < until; now = NowMs()) {
    bool any = false;
    for (Watched& w : watched) any = Look(w, now) || any;
    std::fflush(stdout);
    if (!any) break;
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(kLookMs * 1e3)));
  }
  return 0;
}
