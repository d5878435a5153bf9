// What the benchmarks that run the player share: a scratch folder whose
// shows are packed with this build's packer and player, made once per run,
// and the check that a benchmark can run at all. Every includer is built
// with SAVER_PACK and SAVER_PLAYER defined.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace saver::bench {

// A folder under the temporary directory named for the benchmark and this
// process, removed with the object. A fixture derives from it, makes its
// files in its constructor and sets `ok` when all of them were made.
struct ShowFolder {
  std::string dir;
  bool ok = false;

  explicit ShowFolder(const std::string& name) {
    dir =
        (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
  }
  ~ShowFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  ShowFolder(const ShowFolder&) = delete;
  ShowFolder& operator=(const ShowFolder&) = delete;

  // Packs dir/json into `output` for this build's player; `tail` ends the
  // command line (a redirection, say).
  bool Pack(const std::string& json, const std::string& output, const char* tail = "") const {
    const std::string cmd = std::string(SAVER_PACK) + " " + dir + "/" + json + " -o " + output +
                            " --player " + SAVER_PLAYER + tail;
    return std::system(cmd.c_str()) == 0;
  }
};

// The fixture, made at its first use (after main has set up Qt).
template <typename Fixture>
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Whether a benchmark can run: a display, then the fixture (made here if it
// was not yet). Otherwise the benchmark is skipped with the reason.
template <typename Fixture>
bool Ready(benchmark::State& state, const char* fixtureFailed) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display: run it under xvfb-run");
    return false;
  }
  if (!Shared<Fixture>().ok) {
    state.SkipWithError(fixtureFailed);
    return false;
  }
  return true;
}

}  // namespace saver::bench
