// Which way the program runs: the Windows switches, a copy named *.exe, and
// the hack protocol of the desktop's screensaver daemons (-root, -window-id,
// $XSCREENSAVER_WINDOW), with the options their settings dialogs pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/screensaver_mode.h"
#include "slideshow/sequencing.h"

namespace saver {

enum class RunMode { Presentation, MainSaver, Preview, ConfigBox, PasswordSet, Hack, IdleWatch };

// Drawn into another program's window: a host's preview or a daemon's.
inline bool DrawsIntoForeignWindow(RunMode m) { return m == RunMode::Preview || m == RunMode::Hack; }
// The show in windows of the program's own, over every monitor.
inline bool ShowsOnOwnWindows(RunMode m) {
  return m == RunMode::MainSaver || m == RunMode::Presentation;
}

// Settings a daemon's dialog sets for one run, over the stored ones.
struct HackOverrides {
  std::optional<int32_t> seconds;       // 1 ... 60, as the panel offers
  std::optional<int32_t> effectSpeed;   // 1 ... 10
  std::optional<int32_t> displayOrder;  // kOrderSequential, kOrderRandom or kOrderShuffle
  bool mute = false;
  bool reduceMotion = false;  // calm transitions whatever is stored
};

struct RunModeChoice {
  RunMode mode = RunMode::ConfigBox;
  // Hack mode: the window to draw into; none means a full-screen window of
  // our own the size of the root window.
  std::optional<std::uint64_t> window;
  HackOverrides overrides;
  // Hack mode: what was not understood, each as given (daemons pass their own).
  std::vector<std::string> ignored;
  // The idle watcher (--on-idle SECONDS): nullopt when SECONDS is not a
  // whole number of at least one.
  std::optional<int32_t> idleSeconds;
};

// A window id as the daemons write it: hex with 0x, or decimal.
std::optional<std::uint64_t> ParseWindowId(std::string_view text);

// What --help or --version prints before the player ends, wherever in args
// it stands (unless it is the value of --on-idle); nullopt for any other
// command line, and for a copy named *.exe, which reads none.
std::optional<std::string> HelpOrVersionText(const std::vector<std::string>& args,
                                             std::string_view programFile);

// args: the command line without the program name; xscreensaverWindow: the
// environment variable's value, or null when unset.
RunModeChoice ChooseRunMode(const std::vector<std::string>& args, std::string_view programFile,
                            const char* xscreensaverWindow);

}  // namespace saver
