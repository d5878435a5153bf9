// For the soak: notes when the machine itself stopped running. One thread
// per processor at the highest real-time priority sleeps 2 ms at a time;
// nothing in the system can keep it from waking, so a sleep that overruns
// by tens of milliseconds means the processor was not running at all (a
// virtual machine's host took it away). Prints one line per overrun:
// "<end, CLOCK_MONOTONIC ms>\t<cpu>\t<overrun ms>".
// Usage: pause_probe SECONDS. Exits 2 without real-time priority.
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr double kSleepMs = 2, kReportMs = 10;

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::mutex printing;
std::atomic<bool> refused{false};

void Watch(int cpu, double untilMs) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
  sched_param p{};
  p.sched_priority = sched_get_priority_max(SCHED_FIFO);
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) != 0) {
    refused = true;
    return;
  }
  const timespec nap{0, long(kSleepMs * 1e6)};
  while (NowMs() < untilMs) {
    const double start = NowMs();
    clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, nullptr);
    const double end = NowMs(), over = end - start - kSleepMs;
    if (over > kReportMs) {
      std::lock_guard lock(printing);
      std::printf("%.3f\t%d\t%.1f\n", end, cpu, over);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: pause_probe SECONDS\n");
    return 1;
  }
  const double until = NowMs() + seconds * 1e3;
  std::vector<std::thread> watchers;
  for (int cpu = 0; cpu < int(sysconf(_SC_NPROCESSORS_ONLN)); ++cpu)
    watchers.emplace_back(Watch, cpu, until);
  for (auto& w : watchers) w.join();
  if (refused) {
    std::fprintf(stderr, "pause_probe: no real-time priority\n");
    return 2;
  }
  return 0;
}
