// The INI files behind the real settings store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/settings_store.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace saver {
namespace {

class IniStore : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Initialised from `dir`, so it has to stay declared after it.
  std::unique_ptr<SettingsStore> store = MakeIniSettingsStore(dir.path());
  std::string Folder() const { return dir.path() + "/Quillmoor"; }
};

TEST_F(IniStore, ValuesAndSubkeysLastInTheTitlesFile) {
  // Every effect character, the INI syntax's own among them; a comma in a
  // list entry.
  std::string every;
  // Codes 1 to 120 leave out NUL and take in newline (10), the double quote (34), '%' (37), ';'
  // (59), '=' (61), '[' (91) and the backslash (92).
  for (int e = 1; e <= 120; ++e) every += char(e);
  {
    // An empty subkey means the title's own values, and true allows the key to be made. The
    // enclosing block ends both keys before the file is read back.
    auto key = store->OpenKey("My Show", {}, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->WriteInteger("Seconds", 60) && key->WriteInteger("Motion", -7) &&
                key->WriteString("Effect", every));
    ASSERT_TRUE(key->Flush());
    auto list = store->OpenKey("My Show", "PlayList", true);
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->WriteString("item0", "/music/a, b.mp3") &&
                list->WriteString("item1", "/music/c.mid"));
    ASSERT_TRUE(list->Flush());
  }
  EXPECT_TRUE(fs::exists(Folder() + "/My Show.ini"));

  // A second store on the same folder, so the values read below have to come from the file and not
  // from anything the first store keeps in memory.
  auto fresh = MakeIniSettingsStore(dir.path());
  auto key = fresh->OpenKey("My Show", {}, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadInteger("Seconds"), 60);
  EXPECT_EQ(key->ReadInteger("Motion"), -7);
  EXPECT_EQ(key->ReadString("Effect"), every);
  EXPECT_FALSE(key->ValueExists("item0")) << "the subkey's values stay in their group";
  auto list = fresh->OpenKey("My Show", "PlayList", false);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->ReadString("item0"), "/music/a, b.mp3");
  EXPECT_EQ(list->ReadString("item1"), "/music/c.mid");
  EXPECT_FALSE(fresh->OpenKey("My Show", "Other", false)) << "reading never makes a subkey";
  EXPECT_FALSE(fresh->OpenKey("Other Show", {}, false)) << "nor a title's file";
}

TEST_F(IniStore, AValueThatIsNoNumberIsNoInteger) {
  fs::create_directories(Folder());
  // Written by hand, with the title's own values in the [General] group, because WriteInteger
  // could not put a non-number under a name later read as an integer.
  std::ofstream(Folder() + "/Show.ini") << "[General]\nSeconds=7\nLoop=abc\n";
  auto key = store->OpenKey("Show", {}, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadInteger("Seconds"), 7);
  EXPECT_TRUE(key->ValueExists("Loop"));
  // A value that does not parse gives nullopt rather than 0, so the caller can tell it from a
  // stored zero; the text can still be read as a string.
  EXPECT_EQ(key->ReadInteger("Loop"), std::nullopt);
  EXPECT_EQ(key->ReadString("Loop"), "abc");
}

TEST_F(IniStore, TitlesCannotLeaveTheFolderAndStayApart) {
  // Chosen to collide under a careless mapping: "a/b" escaped as "a%2Fb" would meet the title
  // spelled that way, and the two long titles differ only after 300 characters, past the usual
  // 255-byte limit on file names.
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
    auto key = store->OpenKey(titles[i], {}, true);
    ASSERT_TRUE(key) << titles[i];
    // Each title stores its own number, i + 1, so if two shared a file the later write would show
    // up in the read-back loop at the end.
    ASSERT_TRUE(key->WriteInteger("Seconds", int32_t(i) + 1) && key->Flush()) << titles[i];
    files.insert(SettingsFileName(titles[i]));
  }
  EXPECT_EQ(files.size(), std::size(titles));
  size_t inFolder = 0;
  // The walk starts above the settings folder to find files put beside it or in a subfolder. A
  // title that climbed out of `dir` altogether, as "../../evil" would, is noticed by the count
  // falling short of the nine titles.
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) {
      EXPECT_EQ(e.path().parent_path().string(), Folder()) << e.path();
      ++inFolder;
    }
  EXPECT_EQ(inFolder, std::size(titles));
  for (size_t i = 0; i < std::size(titles); ++i) {
    auto key = store->OpenKey(titles[i], {}, false);
    ASSERT_TRUE(key) << titles[i];
    EXPECT_EQ(key->ReadInteger("Seconds"), int32_t(i) + 1) << titles[i];
  }
}

}  // namespace
}  // namespace saver
