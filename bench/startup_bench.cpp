// Start-up to the first picture on screen, whole process, for a screensaver
// holding one 12-megapixel JPEG (mode 0), against the baseline of decoding
// the same JPEG at half size with djpeg plus starting an empty Qt
// application; the same photo with 2 000 to 200 000 further items against
// none; and the configuration panel for 20 001 items against 10. Needs a
// display (make bench runs it under Xvfb, 1920x1080).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "ratio_report.h"
#include "show_fixture.h"

extern char** environ;

namespace {

// The further items of the shows of many items; the photo stays item 0.
constexpr int kFurtherItems[] = {0, 2000, 20000, 200000};

struct Fixture : saver::bench::ShowFolder {
  std::string jpeg, show;
  std::map<int, std::string> shows;  // by the number of further items
  std::string tenItems;

  Fixture() : ShowFolder("saver-startup") {
    jpeg = dir + "/photo.jpg";
    show = dir + "/Photo.scr";
    // A photo-like 4000 x 3000 picture: smooth gradients with grain.
    QImage img(4000, 3000, QImage::Format_RGB32);
    std::mt19937 gen(3);
    for (int y = 0; y < img.height(); ++y) {
      auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        p[x] = qRgb((x / 16 + int(gen() % 12)) & 255, (y / 12 + int(gen() % 12)) & 255,
                    ((x + y) / 28) & 255);
    }
    if (!img.save(QString::fromStdString(jpeg), "JPEG", 90)) return;
    std::ofstream(dir + "/show.json") << R"({"header": {"sizeMode": 0}, "items": ["photo.jpg"]})";
    ok = Pack("show.json", show);
    // Small pictures with a caption each, as a builder makes of a photo folder.
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    if (!small.save(QString::fromStdString(dir + "/small.png"))) ok = false;
    auto pack = [&](int further) {
      const std::string name = "many-" + std::to_string(further);
      std::ofstream json(dir + "/" + name + ".json");
      json << R"({"header": {"sizeMode": 0}, "items": ["photo.jpg")";
      for (int i = 0; i < further; ++i)
        json << R"(, {"file": "small.png", "captionText": "Holiday, picture )" << i << "\"}";
      json << "]}";
      json.close();
      const std::string out = dir + "/" + name + ".scr";
      if (!Pack(name + ".json", out)) ok = false;
      return out;
    };
    for (int further : kFurtherItems) shows[further] = pack(further);
    tenItems = pack(9);
  }
};

Fixture& F() { return saver::bench::Shared<Fixture>(); }

// The shared libraries a process has mapped.
int MappedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libs;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
      libs.insert(line.substr(slash));
  }
  return int(libs.size());
}

// The seconds all threads of a process have run so far: unlike the time to
// its picture, what other work on the machine does not change.
double RunSeconds(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    double onCpu = 0;
    if (std::ifstream(task.path() / "schedstat") >> onCpu) ns += onCpu;
  }
  return ns / 1e9;
}

// Starts argv with stderr on a pipe; returns the seconds until a stderr line
// holds `marker` (or until the process ends when marker is empty), then
// ends the process. `libraries` gets the count mapped at the marker, and
// `runSeconds` the process's time on the processors until then.
double TimeProcess(const std::vector<std::string>& args, const char* marker, bool quietStdout,
                   int* libraries = nullptr, double* runSeconds = nullptr) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  if (quietStdout) posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(pipefd[1]);
  if (rc != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(rc));
    close(pipefd[0]);
    return -1;
  }
  double seconds = -1;
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) {
    text.append(buf, size_t(n));
    if (marker && *marker && text.find(marker) != std::string::npos) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (libraries) *libraries = MappedLibraries(pid);
      if (runSeconds) *runSeconds = RunSeconds(pid);
      break;
    }
  }
  if (marker && *marker && seconds < 0)
    std::fprintf(stderr, "%s never showed its picture; it said:\n%s\n", argv[0], text.c_str());
  if (marker && *marker) kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!(marker && *marker))
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(pipefd[0]);
  return seconds;
}

bool Ready(benchmark::State& state) {
  return saver::bench::Ready<Fixture>(state, "could not make the test screensaver");
}

void Run(benchmark::State& state, const std::vector<std::string>& args, const char* marker,
         bool quietStdout) {
  if (!Ready(state)) return;
  int libraries = 0;
  // One untimed start first: the first run of a program pays for the caches
  // (files, fonts) that every later one finds filled.
  TimeProcess(args, marker, quietStdout);
  double run = 0, runTotal = 0;
  for (auto _ : state) {
    const double s = TimeProcess(args, marker, quietStdout, &libraries, &run);
    if (s < 0) {
      state.SkipWithError("the process did not start or never showed its picture");
      return;
    }
    state.SetIterationTime(s);
    runTotal += run;
  }
  if (marker && *marker) {
    state.counters["libraries"] = libraries;
    state.counters["run_ms"] = 1e3 * runTotal / double(state.iterations());
  }
}

void BM_SaverFirstPicture(benchmark::State& state) {
  setenv("QT_LOGGING_RULES", "saver.trace.debug=true", 1);
  setenv("XDG_CONFIG_HOME", (F().dir + "/config").c_str(), 1);
  Run(state, {F().show, "/s"}, "First picture on screen", true);
}

// The same photo first, with 0 to 200 000 further items behind it.
void BM_FirstPictureWithItems(benchmark::State& state) {
  setenv("QT_LOGGING_RULES", "saver.trace.debug=true", 1);
  setenv("XDG_CONFIG_HOME", (F().dir + "/config").c_str(), 1);
  Run(state, {F().shows[int(state.range(0))], "/s"}, "First picture on screen", true);
}

// The configuration panel on screen, for a show of 10 and of 20 001 items.
void BM_PanelOpen(benchmark::State& state) {
  setenv("QT_LOGGING_RULES", "saver.trace.debug=true", 1);
  setenv("XDG_CONFIG_HOME", (F().dir + "/config").c_str(), 1);
  const std::string& show = state.range(0) == 10 ? F().tenItems : F().shows[20000];
  Run(state, {show, "/c"}, "Configuration panel on screen", true);
}

void BM_DjpegHalf(benchmark::State& state) {
  Run(state, {"/usr/bin/djpeg", "-scale", "1/2", F().jpeg}, nullptr, true);
}

void BM_EmptyQtApp(benchmark::State& state) {
  Run(state, {QT_EMPTY_APP}, "First picture on screen", true);
}

BENCHMARK(BM_SaverFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstPictureWithItems)
    ->ArgName("further")
    ->Arg(0)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_PanelOpen)
    ->ArgName("items")
    ->Arg(10)
    ->Arg(20001)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_DjpegHalf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EmptyQtApp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // image plugins for the JPEG writer
  return saver::bench::RunWithRatios(argc, argv, [](const saver::bench::RatioReport& r) {
    // Each twice: the time to the picture, and the player's own time on the
    // processors until then, which the machine's other work does not change.
    auto both = [&](const std::string& what, const std::string& ours, const std::string& base,
                    const char* goal) {
      if (!r.Has(ours) || !r.Has(base)) return;
      r.Ratio(what.c_str(), r.Time(ours), r.Time(base), goal);
      r.Ratio((what + ", processor time").c_str(), r.Counter(ours, "run_ms"),
              r.Counter(base, "run_ms"), goal);
    };
    const std::string none = "BM_FirstPictureWithItems/further:0/iterations:10/manual_time";
    for (const char* n : {"2000", "20000", "200000"})
      both(std::string("items ratio, first picture with ") + n + " further items / with none",
           std::string("BM_FirstPictureWithItems/further:") + n + "/iterations:10/manual_time",
           none, std::string(n) == "20000" ? "<= 1.05" : "(the curve)");
    both("panel ratio, configuration panel for 20 001 items / for 10 items",
         "BM_PanelOpen/items:20001/iterations:10/manual_time",
         "BM_PanelOpen/items:10/iterations:10/manual_time", "<= 1.2");
    for (const char* k : {"BM_SaverFirstPicture", "BM_DjpegHalf", "BM_EmptyQtApp"})
      if (!r.Has(k)) return;
    r.Ratio("start-up ratio, first picture / (djpeg -scale 1/2 + empty Qt app)",
            r.Time("BM_SaverFirstPicture"), r.Time("BM_DjpegHalf") + r.Time("BM_EmptyQtApp"),
            "<= 1.3");
  });
}
