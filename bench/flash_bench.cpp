// Flash items: the player with its Flash host against the host driven alone
// over its pipe, in one run. First frame of the first movie after the show
// starts (against the host's cold start) and of a later movie (against a
// second movie in the same host); resident memory of player + host against
// the host alone; CPU per second of a looping movie at 12 and 30 frames/s.
// Needs a display (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ratio_report.h"
#include "show_fixture.h"
#include "support/swf_movie_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Fixture : saver::bench::ShowFolder {
  Fixture() : ShowFolder("saver-flash-bench") {
    using saver::test::SwfSpec;
    SwfSpec stop;  // 2 s, then stop
    SwfSpec loop12;
    loop12.stopAtEnd = false;
    SwfSpec loop30 = loop12;
    loop30.fps = 30;
    loop30.frames = 60;
    ok = saver::test::WriteSwf(dir + "/a.swf", stop) &&
         saver::test::WriteSwf(dir + "/b.swf", stop) &&
         saver::test::WriteSwf(dir + "/loop12.swf", loop12) &&
         saver::test::WriteSwf(dir + "/loop30.swf", loop30);
    std::ofstream(dir + "/control.bin") << std::string(64, '\0');
    const char* header =
        R"("header": {"secondsPerItem": 30, "sizeMode": 2, "exitOnMouseMove": false,
           "exitOnMouseButton": false, "exitOnKeyboard": false, "exitOnEscape": true},
           "strings": {"defaultEffects": []}, "flashControl": "control.bin")";
    std::ofstream(dir + "/two.json")
        << "{" << header << R"(, "items": [{"file": "a.swf", "durationSeconds": 0},
                                           {"file": "b.swf", "durationSeconds": 0}]})";
    for (const char* fps : {"12", "30"})
      std::ofstream(dir + "/loop" + fps + ".json")
          << "{" << header << R"(, "items": [{"file": "loop)" << fps
          << R"(.swf", "durationSeconds": 600}]})";
    for (const std::string name : {"two", "loop12", "loop30"})
      ok = ok && Pack(name + ".json", dir + "/" + name + ".scr", " >/dev/null");
  }
};

Fixture& F() { return saver::bench::Shared<Fixture>(); }

// A process with a pipe to its standard input (when asked) and one from the
// given output (1 or 2), read line by line.
struct Child {
  pid_t pid = 0;
  int in = -1, out = -1;
  std::string buffer;

  bool Start(const std::vector<std::string>& args, int outFd, bool withInput) {
    int o[2], i[2] = {-1, -1};
    if (pipe(o) != 0 || (withInput && pipe(i) != 0)) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, o[1], outFd);
    posix_spawn_file_actions_addclose(&fa, o[0]);
    if (withInput) {
      posix_spawn_file_actions_adddup2(&fa, i[0], 0);
      posix_spawn_file_actions_addclose(&fa, i[1]);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(o[1]);
    out = o[0];
    if (withInput) {
      close(i[0]);
      in = i[1];
    }
    return rc == 0;
  }
  void Send(const std::string& s) {
    if (in >= 0 && write(in, s.data(), s.size()) < 0) return;
  }
  // The next line that contains `what`; false at the end of the output or
  // when a minute passes without it.
  bool WaitFor(const std::string& what) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (;;) {
      size_t nl;
      while ((nl = buffer.find('\n')) != std::string::npos) {
        const std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        if (line.find(what) != std::string::npos) return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{out, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, int(left)) <= 0) return false;
      char buf[4096];
      const ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return false;
      buffer.append(buf, size_t(n));
    }
  }
  void End() {
    if (in >= 0) close(in);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
    pid = 0;
    in = out = -1;
  }
  ~Child() { End(); }
};

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The process and every descendant.
std::vector<pid_t> Tree(pid_t root) {
  std::map<pid_t, pid_t> parent;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    const size_t r = s.rfind(')');
    if (r == std::string::npos) continue;
    std::istringstream rest(s.substr(r + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    parent[pid_t(std::stoi(name))] = ppid;
  }
  std::vector<pid_t> out{root};
  for (size_t i = 0; i < out.size(); ++i)
    for (const auto& [p, pp] : parent)
      if (pp == out[i]) out.push_back(p);
  return out;
}

// CPU seconds used so far by the processes alive now.
double TreeCpu(const std::vector<pid_t>& pids) {
  double ticks = 0;
  for (pid_t p : pids) {
    std::ifstream f("/proc/" + std::to_string(p) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    const size_t r = s.rfind(')');
    if (r == std::string::npos) continue;
    std::istringstream rest(s.substr(r + 2));
    std::string field;
    for (int i = 3; i <= 15; ++i) {
      rest >> field;
      if (i >= 14) ticks += std::stod(field);
    }
  }
  return ticks / double(sysconf(_SC_CLK_TCK));
}

double TreeRssMiB(const std::vector<pid_t>& pids) {
  double kb = 0;
  for (pid_t p : pids) {
    std::ifstream f("/proc/" + std::to_string(p) + "/status");
    for (std::string line; std::getline(f, line);)
      if (line.rfind("VmRSS:", 0) == 0) kb += std::stod(line.substr(6));
  }
  return kb / 1024;
}

bool Ready(benchmark::State& state) {
  return saver::bench::Ready<Fixture>(state, "could not make the test screensavers");
}

void PlayerEnv() {
  setenv("QT_LOGGING_RULES", "saver.trace.debug=true", 1);
  setenv("XDG_CONFIG_HOME", (F().dir + "/config").c_str(), 1);
  setenv("SAVER_FLASH_HOST", SAVER_FLASH, 1);
}

std::string Load(int n, const std::string& file) {
  return "load " + std::to_string(n) + " " + F().dir + "/" + file + "\nplay\n";
}

// The host alone: started, a movie loaded at once (cold), then a second one.
void BM_HostAloneFirstFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  const bool warm = state.range(0) == 1;
  for (auto _ : state) {
    Child h;
    const auto start = Clock::now();
    if (!h.Start({SAVER_FLASH}, 1, true)) return state.SkipWithError("no host");
    h.Send("geometry 0 0 551 401\nvisible 1\n" + Load(1, "a.swf"));
    if (!h.WaitFor("first 1")) return state.SkipWithError("no first frame");
    double t = Since(start);
    if (warm) {
      const auto second = Clock::now();
      h.Send(Load(2, "b.swf"));
      if (!h.WaitFor("first 2")) return state.SkipWithError("no second frame");
      t = Since(second);
    }
    state.SetIterationTime(t);
  }
}

// The player: from its start to the first movie's first frame (range 0);
// for the later movie, from its load request to its first frame (range 1),
// which is what the host's warm start measures; and from the first movie's
// end being seen to the next one's first frame (range 2), which adds the end
// watch's period and the slide tick.
void BM_PlayerFirstFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  PlayerEnv();
  const int64_t which = state.range(0);
  for (auto _ : state) {
    Child p;
    const auto start = Clock::now();
    if (!p.Start({F().dir + "/two.scr", "/s"}, 2, false)) return state.SkipWithError("no player");
    if (!p.WaitFor("First Flash frame on screen")) return state.SkipWithError("no first frame");
    double t = Since(start);
    if (which > 0) {
      if (!p.WaitFor("Flash movie stopped"))
        return state.SkipWithError("the first movie did not end");
      auto itemStart = Clock::now();
      if (which == 1) {
        if (!p.WaitFor("Flash movie loading")) return state.SkipWithError("no second load");
        itemStart = Clock::now();
      }
      if (!p.WaitFor("First Flash frame on screen")) return state.SkipWithError("no second frame");
      t = Since(itemStart);
    }
    state.SetIterationTime(t);
  }
}

// A looping movie for 5 s after its first second: CPU per second and memory
// of the whole process tree.
void Measure(benchmark::State& state, Child& c, pid_t root) {
  sleep(1);
  const std::vector<pid_t> tree = Tree(root);
  const double cpu0 = TreeCpu(tree), own0 = TreeCpu({root});
  const auto t0 = Clock::now();
  sleep(5);
  const double cpu = (TreeCpu(tree) - cpu0) / Since(t0);
  state.counters["cpu_per_s"] = cpu;
  // The started program's own share (the player's, or the host's alone).
  state.counters["own_cpu_per_s"] = (TreeCpu({root}) - own0) / Since(t0);
  state.counters["rss_MiB"] = TreeRssMiB(Tree(root));
  c.End();
}

void BM_HostAloneLoop(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string movie = "loop" + std::to_string(state.range(0)) + ".swf";
  for (auto _ : state) {
    Child h;
    if (!h.Start({SAVER_FLASH}, 1, true)) return state.SkipWithError("no host");
    h.Send("geometry 0 0 551 401\nvisible 1\n" + Load(1, movie));
    if (!h.WaitFor("first 1")) return state.SkipWithError("no first frame");
    Measure(state, h, h.pid);
  }
}

void BM_PlayerLoop(benchmark::State& state) {
  if (!Ready(state)) return;
  PlayerEnv();
  for (auto _ : state) {
    Child p;
    if (!p.Start({F().dir + "/loop" + std::to_string(state.range(0)) + ".scr", "/s"}, 2, false))
      return state.SkipWithError("no player");
    if (!p.WaitFor("First Flash frame on screen")) return state.SkipWithError("no first frame");
    Measure(state, p, p.pid);
  }
}

BENCHMARK(BM_HostAloneFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PlayerFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_HostAloneLoop)->Arg(12)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PlayerLoop)->Arg(12)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  using saver::bench::RatioReport;
  return saver::bench::RunWithRatios(argc, argv, [](const RatioReport& r) {
    r.TimeRatio("first movie's first frame, player / host cold start", "BM_PlayerFirstFrame/0/iterations:3/manual_time",
                "BM_HostAloneFirstFrame/0/iterations:3/manual_time", "<= 1.2");
    r.TimeRatio("later movie's first frame, player / host warm start", "BM_PlayerFirstFrame/1/iterations:3/manual_time",
                "BM_HostAloneFirstFrame/1/iterations:3/manual_time", "<= 1.2");
    r.TimeRatio("later movie from the end seen, player / host warm start",
                "BM_PlayerFirstFrame/2/iterations:3/manual_time", "BM_HostAloneFirstFrame/1/iterations:3/manual_time", "none: adds the end watch");
    for (const char* fps : {"12", "30"}) {
      const std::string player = std::string("BM_PlayerLoop/") + fps + "/iterations:1";
      const std::string host = std::string("BM_HostAloneLoop/") + fps + "/iterations:1";
      if (!r.Has(player) || !r.Has(host)) continue;
      const std::string at = std::string(" at ") + fps + " frames/s";
      r.Ratio(("CPU per second of movie, player + host / host alone" + at).c_str(),
              r.Counter(player, "cpu_per_s"), r.Counter(host, "cpu_per_s"), "<= 1.1");
      r.Ratio(("resident memory, player + host / host alone" + at).c_str(),
              r.Counter(player, "rss_MiB"), r.Counter(host, "rss_MiB"), "none");
    }
  });
}
