#include "sound/custom_playlist.h"

#include <gtest/gtest.h>

#include "platform/fake_settings_store.h"

namespace saver {
namespace {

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

}  // namespace
}  // namespace saver
