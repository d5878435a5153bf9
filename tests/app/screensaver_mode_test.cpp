/*
 * Checks how a screensaver's command line is read: a letter from the first argument, the mode it
 * selects, and a window handle from the second argument. One table sends the same arguments
 * through all three functions, and a second test feeds the handle parser directly. Case and
 * trailing text do not affect the letter, and a missing or unknown letter selects the
 * configuration box. A malformed handle leaves the mode as it is.
 */
#include "app/screensaver_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace saver {
namespace {

struct ModeCase {
  std::vector<std::string> args;
  std::string letter;
  ScreenSaverMode mode;
  // An empty value means no usable handle and differs from 0, which "/P 0" yields as a valid
  // number.
  std::optional<std::uint64_t> handle;
};

TEST(ScreenSaverMode, SwitchTable) {
  const std::vector<ModeCase> cases = {
      {{"/S"}, "S", ScreenSaverMode::MainSaver, std::nullopt},
      {{"-s"}, "S", ScreenSaverMode::MainSaver, std::nullopt},
      {{"/s"}, "S", ScreenSaverMode::MainSaver, std::nullopt},
      {{"/Sxyz"}, "S", ScreenSaverMode::MainSaver, std::nullopt},
      {{"/c:1234"}, "C", ScreenSaverMode::ConfigBox, std::nullopt},
      {{"/C"}, "C", ScreenSaverMode::ConfigBox, std::nullopt},
      {{}, "", ScreenSaverMode::ConfigBox, std::nullopt},
      {{"/"}, "", ScreenSaverMode::ConfigBox, std::nullopt},
      // Without a leading switch character the letter is the second one.
      {{"s"}, "", ScreenSaverMode::ConfigBox, std::nullopt},
      {{"xp"}, "P", ScreenSaverMode::Preview, std::nullopt},
      {{"/p", "1234"}, "P", ScreenSaverMode::Preview, 1234},
      {{"/P", "0"}, "P", ScreenSaverMode::Preview, 0},
      {{"/p"}, "P", ScreenSaverMode::Preview, std::nullopt},
      {{"/p", "12ab"}, "P", ScreenSaverMode::Preview, std::nullopt},
      {{"/a"}, "A", ScreenSaverMode::PasswordSet, std::nullopt},
      {{"/a", "77"}, "A", ScreenSaverMode::PasswordSet, 77},
      {{"/x"}, "X", ScreenSaverMode::ConfigBox, std::nullopt},
  };
  for (const ModeCase& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE("args: " + shown);
    EXPECT_EQ(ModeLetter(c.args), c.letter);
    EXPECT_EQ(ExecuteMode(c.args), c.mode);
    EXPECT_EQ(HandleArgument(c.args), c.handle);
  }
}

TEST(ScreenSaverMode, WindowHandleText) {
  EXPECT_EQ(ParseWindowHandle("0"), 0u);
  EXPECT_EQ(ParseWindowHandle("+42"), 42u);
  // The largest 64-bit value; one more must be refused rather than wrap round to 0.
  EXPECT_EQ(ParseWindowHandle("18446744073709551615"), 18446744073709551615ull);
  for (const char* bad : {"", "+", "-1", " 12", "12 ", "0x10", "18446744073709551616"})
    EXPECT_EQ(ParseWindowHandle(bad), std::nullopt) << '"' << bad << '"';
}

}  // namespace
}  // namespace saver
