/*
 * Turns the command-line arguments into a mode and, where one follows, a window handle. The
 * results depend on the arguments alone, and unusable input gives an empty letter or nullopt
 * instead of an error.
 */
#include "app/screensaver_mode.h"

#include <limits>

namespace saver {

std::string ModeLetter(const std::vector<std::string>& args) {
  if (args.empty() || args[0].size() < 2) return {};
  char c = args[0][1];
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return std::string(1, c);
}

ScreenSaverMode ModeOfLetter(std::string_view letter) {
  if (letter == "P") return ScreenSaverMode::Preview;
  if (letter == "S") return ScreenSaverMode::MainSaver;
  if (letter == "A") return ScreenSaverMode::PasswordSet;
  return ScreenSaverMode::ConfigBox;
}

ScreenSaverMode ExecuteMode(const std::vector<std::string>& args) {
  return ModeOfLetter(ModeLetter(args));
}

std::optional<std::uint64_t> ParseWindowHandle(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = unsigned(c - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently: after
    // 1844674407370955161 a 5 still fits exactly, while a 6 lowers the limit to
    // 1844674407370955160 and is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;  // too large to be a handle
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint64_t> HandleArgument(const std::vector<std::string>& args) {
  if (args.size() < 2) return std::nullopt;
  return ParseWindowHandle(args[1]);
}

}  // namespace saver
