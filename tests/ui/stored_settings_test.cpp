#include "ui/stored_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/fake_settings_store.h"
#include "sound/custom_playlist.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace saver {
namespace {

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
  StoredSettings expected{33,   3,     2,     true,  true,  true, true, "\x73\x01",        10,
                          true, false, false, false, false, true, true, kMotionNeverReduce};
  EXPECT_EQ(StoredSettingsFrom(h, effects, custom, motion), expected);
}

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

TEST(StoredSettings, AValueOfAnotherTypeFailsTheRead) {
  for (const char* name : kOrder) {
    FakeSettingsStore store;
    if (std::string(name) == "Effect")
      store.Key("Show")[name] = 5;
    else
      store.Key("Show")[name] = std::string("5");
    PackageHeader h = Defaults();
    std::string effects;
    bool custom = false;
    EXPECT_FALSE(ReadStoredSettings(store, "Show", h, effects, custom)) << name;
  }
}

TEST(StoredSettings, WritesEveryValueInOrderAndTitlesStayApart) {
  FakeSettingsStore store;
  const StoredSettings a{12,   5,    1,     true, false, true, false, "\x01\x02",         3,
                         true, true, false, true, false, true, false, kMotionAlwaysReduce};
  ASSERT_TRUE(WriteStoredSettings(store, "First", a));
  std::vector<std::string> expected;
  for (const char* n : kOrder) expected.push_back(std::string("First:") + n);
  EXPECT_EQ(store.log, expected);

  StoredSettings b = a;
  b.seconds = 40;
  ASSERT_TRUE(WriteStoredSettings(store, "Second", b));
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

TEST(CustomPlayList, SaveAndLoadRules) {
  FakeSettingsStore store;
  auto& list = store.Key("Show", kPlayListSubkey);
  list = {{"item0", std::string("/m/0.mp3")}, {"item1", std::string("")},
          {"item2", std::string("/m/2.mp3")}, {"item3", std::string("/m/3.mp3")},
          {"item4", std::string("/m/4.mp3")}, {"item6", std::string("/m/6.mp3")}};
  // Reading stops at the first missing number; the editor leaves empty values
  // out, playback keeps them.
  EXPECT_EQ(LoadCustomPlayList(store, "Show"),
            (std::vector<std::string>{"/m/0.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"}));
  EXPECT_EQ(LoadCustomPlayListNoWindow(store, "Show"),
            (std::vector<std::string>{"/m/0.mp3", "", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"}));

  // Three lines over five: item0..2 rewritten, item3 deleted, item4 stays.
  SaveCustomPlayList(store, "Show", {"/a", "/b", "/c"});
  EXPECT_EQ(std::get<std::string>(list.at("item2")), "/c");
  EXPECT_FALSE(list.count("item3"));
  EXPECT_EQ(std::get<std::string>(list.at("item4")), "/m/4.mp3");
  EXPECT_EQ(LoadCustomPlayListNoWindow(store, "Show"),
            (std::vector<std::string>{"/a", "/b", "/c"}));

  EXPECT_TRUE(LoadCustomPlayList(store, "Other").empty()) << "another title has its own list";
  store.failOpenCreate = true;
  SaveCustomPlayList(store, "Third", {"/x"});
  EXPECT_FALSE(store.keys.count({"Third", kPlayListSubkey}));
  EXPECT_TRUE(LoadCustomPlayListNoWindow(store, "Third").empty());
}

// The INI files behind the real store.
class IniStore : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::unique_ptr<SettingsStore> store = MakeIniSettingsStore(dir.path());
  std::string Folder() const { return dir.path() + "/Quillmoor"; }
};

TEST_F(IniStore, RoundTripOfAllValuesAndEveryEffectCharacter) {
  StoredSettings s{60, 4,     2,    true, true,  false, true,  {},
                   1,  false, true, true, false, true,  false, true};
  for (int e = 1; e <= 120; ++e) s.effect += char(e);
  ASSERT_TRUE(WriteStoredSettings(*store, "My Show", s));
  EXPECT_TRUE(fs::exists(Folder() + "/My Show.ini"));

  auto fresh = MakeIniSettingsStore(dir.path());
  PackageHeader h = Defaults();
  std::string effects;
  bool custom = false;
  ASSERT_TRUE(ReadStoredSettings(*fresh, "My Show", h, effects, custom));
  EXPECT_EQ(StoredSettingsFrom(h, effects, custom), s);

  SaveCustomPlayList(*fresh, "My Show", {"/music/a, b.mp3", "/music/c.mid"});
  EXPECT_EQ(LoadCustomPlayList(*MakeIniSettingsStore(dir.path()), "My Show"),
            (std::vector<std::string>{"/music/a, b.mp3", "/music/c.mid"}));
}

TEST_F(IniStore, AWrongTypedValueFailsTheRead) {
  fs::create_directories(Folder());
  std::ofstream(Folder() + "/Show.ini") << "[General]\nSeconds=7\nLoop=abc\n";
  PackageHeader h = Defaults();
  std::string effects;
  bool custom = false;
  EXPECT_FALSE(ReadStoredSettings(*store, "Show", h, effects, custom));
  EXPECT_EQ(h.secondsPerItem, 7) << "values read before the failure stay";
}

TEST_F(IniStore, TitlesCannotLeaveTheFolderAndStayApart) {
  const std::string titles[] = {"../../evil",
                                "a/b",
                                "a%2Fb",
                                ".hidden",
                                "..",
                                "",
                                "a\\b",
                                std::string(300, 'x'),
                                std::string(300, 'x') + "y"};
  std::set<std::string> files;
  for (size_t i = 0; i < std::size(titles); ++i) {
    StoredSettings s;
    s.seconds = int32_t(i) + 1;
    ASSERT_TRUE(WriteStoredSettings(*store, titles[i], s)) << titles[i];
    files.insert(SettingsFileName(titles[i]));
  }
  EXPECT_EQ(files.size(), std::size(titles));
  size_t inFolder = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) {
      EXPECT_EQ(e.path().parent_path().string(), Folder()) << e.path();
      ++inFolder;
    }
  EXPECT_EQ(inFolder, std::size(titles));
  for (size_t i = 0; i < std::size(titles); ++i) {
    PackageHeader h;
    std::string effects;
    bool custom = false;
    ASSERT_TRUE(ReadStoredSettings(*store, titles[i], h, effects, custom));
    EXPECT_EQ(h.secondsPerItem, int32_t(i) + 1) << titles[i];
  }
}

}  // namespace
}  // namespace saver
