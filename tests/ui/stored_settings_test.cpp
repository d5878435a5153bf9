/*
 * Checks how a show's settings travel between a store, a PackageHeader with a few loose values
 * beside it, and the configuration panel. ReadStoredSettings() lays stored values over what the
 * caller already holds, StoredSettingsFrom() gathers the outcome into one comparable
 * StoredSettings, and WriteStoredSettings() puts that back under a title. A fake store shows the
 * order of writes, missing values and failures. The last test walks StoredSettingTable(), so a row
 * added to that table is tried there without a new test.
 */
#include "ui/stored_settings.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/fake_platform.h"
#include "platform/fake_settings_store.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "trans/effect_list.h"
#include "ui/config_panel.h"

namespace saver {
namespace {

// The value names in the order they must be written: the write log is compared with this list
// entry by entry. The test of wrong types also leans on the order, with "Seconds" first and
// "Motion" last, so a new name has to go in at its true place.
const char* kOrder[] = {"Seconds",      "Stretch",       "DisplayOrder",      "DesktopStart",
                        "Loop",         "Mute",          "ShuffleMelody",     "Effect",
                        "EffectSpeed",  "PlayOneRandom", "ExitMouseMove",     "ExitMouseButton",
                        "ExitKeyboard", "ExitESC",       "UseCustomPlaylist", "DisableTwoMonitors",
                        "Motion"};

PackageHeader Defaults() {
  PackageHeader h;
  h.secondsPerItem = 5;
  h.sizeMode = 0;
  h.displayOrder = 0;
  h.effectSpeed = 4;
  h.exitOnMouseMove = h.exitOnMouseButton = h.exitOnKeyboard = h.exitOnEscape = true;
  return h;
}

// A store without the key counts as a successful read, not a failure: the result is true and
// header and effects stay as the caller set them. The motion argument is left out here, so it is
// optional.
TEST(StoredSettings, FirstStartKeepsThePackageDefaults) {
  FakeSettingsStore store;
  PackageHeader h = Defaults();
  std::string effects = "\x05";
  bool custom = false;
  EXPECT_TRUE(ReadStoredSettings(store, "Show", h, effects, custom));
  EXPECT_EQ(h, Defaults());
  EXPECT_EQ(effects, "\x05");
  EXPECT_TRUE(store.keys.empty()) << "reading never creates the key";
}

// Stored values win over the defaults, also where they switch something off: the four exit flags
// start as true and are stored as 0. "Mute" is stored as 7 and expected as true, so a flag is on
// for a value other than 1 too.
TEST(StoredSettings, EveryValueReadsOverItsDefault) {
  FakeSettingsStore store;
  auto& k = store.Key("Show");
  k = {{"Seconds", 33},
       {"Stretch", 3},
       {"DisplayOrder", 2},
       {"DesktopStart", 1},
       {"Loop", 1},
       {"Mute", 7},
       {"ShuffleMelody", 1},
       {"Effect", std::string("\x73\x01")},
       {"EffectSpeed", 10},
       {"PlayOneRandom", 1},
       {"ExitMouseMove", 0},
       {"ExitMouseButton", 0},
       {"ExitKeyboard", 0},
       {"ExitESC", 0},
       {"UseCustomPlaylist", 1},
       {"DisableTwoMonitors", 1},
       {"Motion", kMotionNeverReduce}};
  PackageHeader h = Defaults();
  std::string effects;
  bool custom = false;
  int32_t motion = kMotionFollowDesktop;
  ASSERT_TRUE(ReadStoredSettings(store, "Show", h, effects, custom, &motion));
  // Stretch comes back as the 3 that was stored although the header keeps a size mode and not this
  // code, so reading and StoredSettingsFrom() must undo each other.
  StoredSettings expected{33,   3,     2,     true,  true,  true, true, "\x73\x01",        10,
                          true, false, false, false, false, true, true, kMotionNeverReduce};
  EXPECT_EQ(StoredSettingsFrom(h, effects, custom, motion), expected);
}

// A key may hold just some of the values. Starting motion at -1 makes an untouched variable
// visible, while the one value present, 9 seconds, still replaces the default of 5.
TEST(StoredSettings, SettingsFromBeforeMotionFollowTheDesktop) {
  FakeSettingsStore store;
  store.Key("Show") = {{"Seconds", 9}};
  PackageHeader h = Defaults();
  std::string effects;
  bool custom = false;
  int32_t motion = -1;
  ASSERT_TRUE(ReadStoredSettings(store, "Show", h, effects, custom, &motion));
  EXPECT_EQ(motion, -1) << "no value: the caller's default stays";
  EXPECT_EQ(h.secondsPerItem, 9);
}

// The run's option, the stored choice and the desktop's wish.
TEST(StoredSettings, ReduceMotionDecision) {
  const struct {
    int32_t motion;
    bool option, desktop, reduce;
  } cases[] = {
      {kMotionFollowDesktop, false, false, false},
      {kMotionFollowDesktop, false, true, true},
      {kMotionAlwaysReduce, false, false, true},
      {kMotionAlwaysReduce, false, true, true},
      {kMotionNeverReduce, false, true, false},
      {kMotionNeverReduce, false, false, false},
      {kMotionNeverReduce, true, false, true},
      {kMotionFollowDesktop, true, false, true},
      {7, false, true, true},
      {7, false, false, false},
      {-1, false, true, true},
  };
  for (const auto& k : cases)
    EXPECT_EQ(ReduceMotion(k.motion, k.option, k.desktop), k.reduce)
        << k.motion << " option " << k.option << " desktop " << k.desktop;
}

// A wrong type ends the read at that value, with no rollback: what came earlier in the order has
// already reached the caller, and what comes later is not looked at. A caller that gets false
// therefore holds a mixture.
TEST(StoredSettings, AValueOfAnotherTypeFailsTheRead) {
  for (const char* name : kOrder) {
    FakeSettingsStore store;
    auto& k = store.Key("Show");
    // The first value and the last around the wrong one.
    k = {{"Seconds", 9}, {"Motion", kMotionNeverReduce}};
    // The effects are the one text among the values, so a number is the wrong type for them and a
    // text is wrong for the others.
    if (std::string(name) == "Effect")
      k[name] = 5;
    else
      k[name] = std::string("5");
    PackageHeader h = Defaults();
    std::string effects;
    bool custom = false;
    int32_t motion = kMotionFollowDesktop;
    EXPECT_FALSE(ReadStoredSettings(store, "Show", h, effects, custom, &motion)) << name;
    // With "Seconds" itself wrong there is nothing before it that could have been kept.
    if (std::string(name) != "Seconds") {
      EXPECT_EQ(h.secondsPerItem, 9) << name << ": what was read before stays";
    }
    if (std::string(name) != "Motion") {
      EXPECT_EQ(motion, kMotionFollowDesktop) << name << ": nothing after is read";
    }
  }
}

TEST(StoredSettings, WritesEveryValueInOrderAndTitlesStayApart) {
  FakeSettingsStore store;
  const StoredSettings a{12,   5,    1,     true, false, true, false, "\x01\x02",         3,
                         true, true, false, true, false, true, false, kMotionAlwaysReduce};
  ASSERT_TRUE(WriteStoredSettings(store, "First", a));
  std::vector<std::string> expected;
  for (const char* n : kOrder) expected.push_back(std::string("First:") + n);
  // The fake store logs its writes as "title:name", which shows both the order and that nothing is
  // written twice or left out.
  EXPECT_EQ(store.log, expected);

  StoredSettings b = a;
  b.seconds = 40;
  ASSERT_TRUE(WriteStoredSettings(store, "Second", b));
  // Both titles are read after both were written: "First" must still give 12 seconds although
  // "Second" was stored later with 40.
  for (const auto& [title, want] : {std::pair{"First", a}, std::pair{"Second", b}}) {
    PackageHeader h = Defaults();
    std::string effects;
    bool custom = false;
    int32_t motion = kMotionFollowDesktop;
    ASSERT_TRUE(ReadStoredSettings(store, title, h, effects, custom, &motion));
    EXPECT_EQ(StoredSettingsFrom(h, effects, custom, motion), want) << title;
  }
  store.failWrites = true;
  EXPECT_FALSE(WriteStoredSettings(store, "First", a));
}

// The random flag changes the code for sizes 2 and 4 alone, adding one: 2 becomes 3 and 4 becomes
// 5. For sizes 0 and 1 it is ignored.
TEST(StoredSettings, StretchCode) {
  const struct {
    int32_t size;
    bool random;
    int32_t code;
  } cases[] = {{0, false, 0}, {0, true, 0}, {1, false, 1}, {1, true, 1},
               {2, false, 2}, {2, true, 3}, {4, false, 4}, {4, true, 5}};
  for (const auto& k : cases)
    EXPECT_EQ(StretchCode(k.size, k.random), k.code) << k.size << k.random;
}

// Every row's values, each in turn over the package defaults: written and
// read back through both stores, then shown in the panel and taken from it.
TEST(StoredSettings, EveryRowRoundTripsThroughTheStoresAndThePanel) {
  test::GuiApp();
  FakePlatform fake;
  test::TempDir dir;
  std::string everyEffect;
  // Counting starts at 1, so the text holds one byte per effect number and no zero byte.
  for (int e = 1; e <= kEffectCount; ++e) everyEffect += char(e);
  const StoredSettings base = StoredSettingsFrom(Defaults(), "\x05", false);
  for (const StoredSetting& row : StoredSettingTable()) {
    std::vector<StoredSettings> cases;
    if (std::holds_alternative<std::string StoredSettings::*>(row.member)) {
      for (const std::string& effects : {std::string(), everyEffect, std::string("\x03\x73")}) {
        cases.push_back(base);
        cases.back().effect = effects;
      }
    } else {
      // Both ends of a row's range are tried, and the values between them when the range is
      // narrow. A row from 0 to 5 gives 0, 5, 1, 2, 3, 4; one from 0 to 6 gives just 0 and 6.
      std::vector<int32_t> values{row.low, row.high};
      if (row.high - row.low <= 5)
        for (int32_t v = row.low + 1; v < row.high; ++v) values.push_back(v);
      for (int32_t v : values) {
        cases.push_back(base);
        SetStoredInteger(row, cases.back(), v);
      }
    }
    for (const StoredSettings& want : cases) {
      SCOPED_TRACE(std::string(row.name) + " " +
                   (want.effect != base.effect ? ::testing::PrintToString(want.effect)
                                               : std::to_string(StoredInteger(row, want))));
      // The INI store is read back through a store of its own: from the file.
      FakeSettingsStore memory;
      auto ini = MakeIniSettingsStore(dir.path());
      auto iniAgain = MakeIniSettingsStore(dir.path());
      const std::pair<SettingsStore*, SettingsStore*> stores[] = {{&memory, &memory},
                                                                  {ini.get(), iniAgain.get()}};
      // Declared outside the loop over the stores because the panel below is loaded with what the
      // last store, the INI one, gave back.
      PackageHeader h;
      std::string effects;
      bool custom = false;
      int32_t motion = -1;
      for (const auto& [writer, reader] : stores) {
        ASSERT_TRUE(WriteStoredSettings(*writer, "Walk", want));
        // Everything is reset to something other than the wanted result where possible, custom
        // even to its opposite, so a value the reader skips cannot pass by keeping what the
        // previous store left.
        h = {};
        effects = "unread";
        custom = !want.useCustomPlaylist;
        motion = -1;
        ASSERT_TRUE(ReadStoredSettings(*reader, "Walk", h, effects, custom, &motion));
        EXPECT_EQ(StoredSettingsFrom(h, effects, custom, motion), want);
      }
      TConfigPanel panel(nullptr, fake.Bundle());
      panel.LoadControls(h, effects, custom, motion);
      EXPECT_EQ(panel.ControlSettings(), want);
    }
    if (row.shown == PanelControl::Choice) {
      // An unknown choice shows as the first.
      for (int32_t v : {row.low - 1, row.high + 1}) {
        StoredSettings unknown = base;
        SetStoredInteger(row, unknown, v);
        TConfigPanel panel(nullptr, fake.Bundle());
        panel.LoadControls(Defaults(), unknown.effect, unknown.useCustomPlaylist, unknown.motion);
        // The same object now serves as the expected result, with the row's lowest value in place
        // of the one out of range.
        SetStoredInteger(row, unknown, row.low);
        EXPECT_EQ(panel.ControlSettings(), unknown) << row.name << " " << v;
      }
    }
  }
}

}  // namespace
}  // namespace saver
