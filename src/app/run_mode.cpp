/*
 * Turns the command line, the program's file name and one environment value into a RunModeChoice.
 * ChooseRunMode asks in a fixed order: a name ending in .exe, then --on-idle, then the signs of a
 * hack run, and last ExecuteMode for the Windows switches. Its loop gathers overrides and ignored
 * arguments before it is known whether the run is a hack, so they are dropped again when it is
 * not. The parse helpers give nullopt for text they cannot read in full.
 */
#include "app/run_mode.h"

#include <cctype>
#include <charconv>

#include "base/command_line.h"

namespace saver {
namespace {

// Stops at the last dot or slash, so a dot in a folder name does not count: "/opt/a.exe/saver"
// gives false, "Show.Exe" true.
bool IsExeName(std::string_view file) {
  const auto dot = file.find_last_of("./");
  if (dot == std::string_view::npos || file[dot] != '.') return false;
  std::string ext(file.substr(dot));
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".EXE";
}

// "/s", "-S", "/c:1234", "/p": a switch the Windows host would answer.
bool IsWindowsSwitch(std::string_view a) {
  if (a.size() < 2) return false;
  if (a[0] == '/') return true;
  if (a[0] != '-') return false;
  const char c = char(std::toupper(static_cast<unsigned char>(a[1])));
  // The third character keeps options apart from switches: "-s" and "-c:12" pass, "-seconds" does
  // not, as an e follows the s.
  return (c == 'S' || c == 'P' || c == 'C' || c == 'A') && (a.size() == 2 || a[2] == ':');
}

// The whole text must be a number from lo to hi, and nothing is clamped: "12x", empty text, an
// overflow, or 61 with a limit of 60 give nullopt.
std::optional<int32_t> ParseInt(std::string_view s, int32_t lo, int32_t hi) {
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

const char* kUsage =
    "usage: saver [/s | /c | /a | /p WINDOW-ID]\n"
    "       saver (-root | -window-id ID) [--seconds N] [--effect-speed N] [--order ORDER]\n"
    "             [--mute] [--reduce-motion]\n"
    "       saver --on-idle SECONDS\n"
    "       saver --help | --version\n"
    "\n"
    "Plays the show appended to this file (a screensaver that saver-pack made).\n"
    "/s plays it full screen, /p draws a preview into the window WINDOW-ID, /c (or\n"
    "no switch) opens the configuration, /a does nothing; the letter may follow\n"
    "- too, in either case. A copy named *.exe plays the show as a presentation\n"
    "and reads no command line.\n"
    "\n"
    "-root and -window-id ID (hexadecimal 0x... or decimal), or the variable\n"
    "XSCREENSAVER_WINDOW without a switch, draw the show into a screensaver\n"
    "daemon's window. There the options override the stored settings for the\n"
    "run: seconds per item (1 to 60), transition speed (1 to 10), the order\n"
    "(sequential, random or shuffle), no music or sounds, calm transitions.\n"
    "Options take one dash or two, and --name=value; others are ignored.\n"
    "\n"
    "--on-idle SECONDS waits until the session has been idle for SECONDS, plays\n"
    "the show full screen, and waits again once input has ended it.\n";

// The player's own options. What else the command line holds (the Windows
// switches, the daemons' options) is read apart.
CommandLine PlayerOptions() {
  return CommandLine({{{"--on-idle", "-on-idle"}, true, true}, {{"--help"}}, {{"--version"}}},
                     CommandLine::Unknown::Skip);
}

std::optional<int32_t> ParseOrder(std::string_view s) {
  if (s == "sequential") return kOrderSequential;
  if (s == "random") return kOrderRandom;
  if (s == "shuffle") return kOrderShuffle;
  return std::nullopt;
}

}  // namespace

// Reads hex only after 0x: "0x1F" gives 31, while "1F" is refused because decimal reading stops at
// the F. A bare "0x" is too short for the prefix test and fails the same way at the x.
std::optional<std::uint64_t> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::string> HelpOrVersionText(const std::vector<std::string>& args,
                                             std::string_view programFile) {
  if (IsExeName(programFile)) return std::nullopt;
  CommandLine own = PlayerOptions();
  own.Parse(args);
  if (own.IsSet("--help")) return kUsage;
  if (own.IsSet("--version")) return VersionLine("saver");
  return std::nullopt;
}

RunModeChoice ChooseRunMode(const std::vector<std::string>& args, std::string_view programFile,
                            const char* xscreensaverWindow) {
  RunModeChoice c;
  if (IsExeName(programFile)) {
    c.mode = RunMode::Presentation;
    return c;
  }
  // The idle watcher plays the show itself with /s when the time comes.
  CommandLine own = PlayerOptions();
  own.Parse(args);
  // Tested ahead of the hack options, so --on-idle wins over -root or a Windows switch beside it.
  // A value outside 1 to 604800 (seven days) still chooses this mode, with idleSeconds empty.
  if (own.IsSet("--on-idle")) {
    c.mode = RunMode::IdleWatch;
    // The first one given counts.
    if (const auto& v = own.Values("--on-idle"); !v.empty())
      c.idleSeconds = ParseInt(v.front(), 1, 7 * 24 * 3600);
    return c;
  }
  bool root = false;
  std::optional<std::uint64_t> windowId;
  bool windowIdGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Options take "--name value", "-name value" and "--name=value".
    std::string name = a, value;
    bool hasValue = false;
    // Drops one of two dashes so that the tests below need a single spelling: "--seconds=5"
    // becomes the name "-seconds" and the value "5".
    if (name.rfind("--", 0) == 0) name.erase(0, 1);
    if (const auto eq = name.find('='); eq != std::string::npos && name[0] == '-') {
      value = name.substr(eq + 1);
      name.resize(eq);
      hasValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      // Moving i on keeps the value from being read as an option in the next round.
      value = args[++i];
      return true;
    };
    if (name == "-root") {
      root = true;
    } else if (name == "-window-id") {
      windowIdGiven = true;
      if (takeValue()) windowId = ParseWindowId(value);
      if (!windowId) c.ignored.push_back(a + (hasValue ? "" : " " + value));
    } else if (name == "-seconds" || name == "-effect-speed" || name == "-order") {
      std::optional<int32_t> v;
      if (takeValue())
        v = name == "-seconds"        ? ParseInt(value, 1, 60)
            : name == "-effect-speed" ? ParseInt(value, 1, 10)
                                      : ParseOrder(value);
      // A refused value leaves the override as it was: "-seconds 90" goes to the ignored list and
      // does not become 60.
      if (!v)
        c.ignored.push_back(hasValue ? a : a + " " + value);
      else if (name == "-seconds")
        c.overrides.seconds = v;
      else if (name == "-effect-speed")
        c.overrides.effectSpeed = v;
      else
        c.overrides.displayOrder = v;
    } else if (name == "-mute") {
      c.overrides.mute = true;
    } else if (name == "-reduce-motion") {
      c.overrides.reduceMotion = true;
    } else if (!(i == 0 && IsWindowsSwitch(a)) && !(i == 1 && IsWindowsSwitch(args[0]))) {
      // A leading Windows switch and the argument right after it, such as the window of "/p 1234",
      // are not reported here.
      c.ignored.push_back(a);
    }
  }
  // An explicit switch outranks the environment variable: "/s" plays full screen even where
  // XSCREENSAVER_WINDOW is set.
  const bool windowsSwitch = !args.empty() && IsWindowsSwitch(args[0]);
  const char* env = xscreensaverWindow && *xscreensaverWindow ? xscreensaverWindow : nullptr;
  // A readable id decides at once. An unreadable one still makes this a hack run: the next branch
  // takes the variable's window, or leaves none.
  if (windowIdGiven && windowId) {
    c.mode = RunMode::Hack;
    c.window = windowId;
  } else if (root || windowIdGiven) {
    // -root draws into the daemon's window when it names one.
    c.mode = RunMode::Hack;
    if (env) c.window = ParseWindowId(env);
  } else if (env && !windowsSwitch) {
    c.mode = RunMode::Hack;
    c.window = ParseWindowId(env);
  }
  if (c.mode == RunMode::Hack) return c;
  // Not a hack: the Windows host's rules, which ignore what follows.
  c.ignored.clear();
  // Options such as -mute act only in a hack run, so what the loop stored must not reach the other
  // modes.
  c.overrides = {};
  // TScreenSaver::Execute branches on the same function, so equal arguments lead both to the same
  // mode.
  switch (ExecuteMode(args)) {
    case ScreenSaverMode::Preview: c.mode = RunMode::Preview; break;
    case ScreenSaverMode::MainSaver: c.mode = RunMode::MainSaver; break;
    case ScreenSaverMode::PasswordSet: c.mode = RunMode::PasswordSet; break;
    case ScreenSaverMode::ConfigBox: c.mode = RunMode::ConfigBox; break;
  }
  return c;
}

}  // namespace saver
