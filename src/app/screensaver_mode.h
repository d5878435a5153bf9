// Reading the screensaver switch from the command line: the mode letter, the
// mode TScreenSaver::Execute runs for it, and the window handle that follows
// /p and /a.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace saver {

enum class ScreenSaverMode { Preview, MainSaver, PasswordSet, ConfigBox };

// `args` are the command-line arguments without the program name.
// The first argument upper-cased, its first character ("/" or "-") dropped,
// and only the next character kept: "/Sxyz" -> "S", "/c:1234" -> "C".
// No argument, or one of a single character, gives "".
std::string ModeLetter(const std::vector<std::string>& args);

// "P" preview, "S" full screen, "A" password change; anything else configures.
ScreenSaverMode ModeOfLetter(std::string_view letter);
ScreenSaverMode ExecuteMode(const std::vector<std::string>& args);

// A decimal window handle (digits only, an optional leading '+'); nullopt when
// the text is not such a number, so "0" and "abc" stay apart.
std::optional<std::uint64_t> ParseWindowHandle(std::string_view text);
// The second argument read as a window handle; nullopt when missing or not a number.
std::optional<std::uint64_t> HandleArgument(const std::vector<std::string>& args);

}  // namespace saver
