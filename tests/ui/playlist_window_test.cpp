// The playlist editor opened from the configuration panel, driven through
// its widgets; the list comes from and goes back to the fake store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "sound/custom_playlist.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "ui/playlist_window.h"
#include "support/window_access.h"

namespace saver {
namespace {

using Values = FakeSettingsStore::Values;
using Lines = std::vector<std::string>;

// Fixture for driving the editor through a real window. SetUp writes a package titled "Tunes" into
// a temporary folder, and that title is also the store key StoredList() uses, so the two strings
// must stay equal. A test fills StoredList() first, then calls Open() and works inside Edit().
class PlaylistEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GuiApp();
    PackageContent c;
    c.strings.title() = "Tunes";
    c.header.allowCustomPlaylist = true;
    c.header.secondsPerItem = 5;
    file_ = dir.File("tunes.scr");
    test::WritePackagedFile(file_, c);
  }
  std::unique_ptr<TSSWindow> Open() {
    auto w = std::make_unique<TSSWindow>(fake.Bundle(), QString::fromStdString(file_),
                                         QStringList{"/c"});
    w->FormCreate();
    w->show();
    // Makes the sound page current before Edit() sends a mouse click to a button in the same box;
    // widgets on a page that is not current are hidden.
    Controls(*w).CfgBox->PageControl->setCurrentWidget(Controls(*w).CfgBox->tsSound);
    return w;
  }
  // Opens the editor from the panel's button and runs `inside` while it shows.
  void Edit(TSSWindow& w, const std::function<void(TPlaylistWindow&)>& inside) {
    bool ran = false;
    // Takes the place of the blocking modal loop, so `inside` runs synchronously within the
    // mouseClick below. The hook refers to this call's locals, so it is usable only until Edit()
    // returns; each call installs a new one.
    w.RunModal = [&](QDialog& d) {
      d.show();
      // A cast to a reference throws std::bad_cast if the button opened some other dialog, so a
      // wrong window cannot pass unnoticed.
      inside(dynamic_cast<TPlaylistWindow&>(d));
      d.close();
      ran = true;
    };
    QTest::mouseClick(Controls(w).CfgBox->btnPlaylistEditor, Qt::LeftButton);
    // False here means the click never led to RunModal and none of the checks in `inside` ran.
    ASSERT_TRUE(ran);
  }
  Values& StoredList() { return fake.settings->Key("Tunes", "PlayList"); }

  test::TempDir dir;
  FakePlatform fake;
  std::string file_;
};

Lines Shown(const TPlaylistWindow& e) { return e.Lines(); }

// Qt drops clicks on a disabled button, so without the check a test expecting no change could pass
// for the wrong reason.
void Click(QPushButton* b) {
  ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the centre of the row in the viewport, because visualItemRect() gives viewport
// coordinates. The row must exist, and the final check confirms that the click landed on it.
void Select(TPlaylistWindow& e, int row) {
  QListWidgetItem* item = e.lbMelodies->item(row);
  QTest::mouseClick(e.lbMelodies->viewport(), Qt::LeftButton, {},
                    e.lbMelodies->visualItemRect(item).center());
  ASSERT_EQ(e.lbMelodies->currentRow(), row);
}

// The positions matter to callers: index 0 is Add, 1 is Delete, 7 is Close.
std::vector<bool> Enabled(const TPlaylistWindow& e) {
  std::vector<bool> on;
  for (QPushButton* b : {e.btnMelodyAdd, e.btnMelodyDelete, e.btnMelodyDelAll, e.btnMelodyUp,
                         e.btnMelodyDown, e.btnPlay, e.btnStop, e.btnClose})
    on.push_back(b->isEnabled());
  return on;
}

// Builds the stored form of a list, numbered from 0 without gaps: {"a", "", "c"} becomes item0=a,
// item1 empty, item2=c.
Values Items(const Lines& lines) {
  Values v;
  for (size_t i = 0; i < lines.size(); ++i) v["item" + std::to_string(i)] = lines[i];
  return v;
}

TEST_F(PlaylistEditor, CommandsThroughTheButtons) {
  const std::vector<bool> allOn(8, true);
  const std::vector<bool> onlyAddAndClose = {true, false, false, false, false, false, false, true};
  struct Case {
    const char* name;
    Lines stored;
    std::function<void(TPlaylistWindow&)> act;
    Lines shown;
    int selected;
    std::vector<bool> enabled;
  };
  const std::vector<Case> cases = {
      {"removing the only line",
       {"a"},
       [](TPlaylistWindow& e) { Click(e.btnMelodyDelete); },
       {},
       -1,
       onlyAddAndClose},
      {"removing the last of several selects the new last",
       {"a", "b", "c"},
       [](TPlaylistWindow& e) {
         // Row 2 no longer exists once "c" is gone, so the selection falls back to row 1.
         Select(e, 2);
         Click(e.btnMelodyDelete);
       },
       {"a", "b"},
       1,
       allOn},
      {"removing a middle line selects the one now there",
       {"a", "b", "c"},
       [](TPlaylistWindow& e) {
         Select(e, 1);
         Click(e.btnMelodyDelete);
       },
       {"a", "c"},
       1,
       allOn},
      {"remove all",
       {"a", "b"},
       [](TPlaylistWindow& e) { Click(e.btnMelodyDelAll); },
       {},
       -1,
       onlyAddAndClose},
      {"up on the first and down on the last do nothing",
       {"a", "b", "c"},
       [](TPlaylistWindow& e) {
         // Row 0 is already selected when the editor opens. Click() also proves that Up stays
         // enabled on the first row, and Down on the last.
         Click(e.btnMelodyUp);
         Select(e, 2);
         Click(e.btnMelodyDown);
       },
       {"a", "b", "c"},
       2,
       allOn},
      {"up and down move the line and keep it selected",
       {"a", "b", "c"},
       [](TPlaylistWindow& e) {
         // "b" goes from row 1 to 0, giving b a c; the first Down restores a b c and the second
         // gives a c b, with "b" selected at row 2.
         Select(e, 1);
         Click(e.btnMelodyUp);
         EXPECT_EQ(Shown(e), (Lines{"b", "a", "c"}));
         Click(e.btnMelodyDown);
         Click(e.btnMelodyDown);
       },
       {"a", "c", "b"},
       2,
       allOn},
      {"an empty stored line is left out",
       {"a", "", "c"},
       [](TPlaylistWindow&) {},
       {"a", "c"},
       0,
       allOn},
      {"an empty list", {}, [](TPlaylistWindow&) {}, {}, -1, onlyAddAndClose},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Gives each case an empty store. The previous window is already destroyed, as `w` lives only
    // within one pass of the loop.
    fake = FakePlatform();
    StoredList() = Items(k.stored);
    auto w = Open();
    Edit(*w, [&](TPlaylistWindow& e) {
      k.act(e);
      EXPECT_EQ(Shown(e), k.shown);
      EXPECT_EQ(e.lbMelodies->currentRow(), k.selected);
      EXPECT_EQ(Enabled(e), k.enabled);
    });
    // Saved as shown, renumbered from 0, whatever way it closed.
    EXPECT_EQ(LoadCustomPlayList(*fake.settings, "Tunes"), k.shown);
    w->close();
  }
}

// Two removals leave c, d, e, which overwrite item0 to item2. Only item3 is deleted, so the old
// item4 stays in the store; loading still gives three lines because the missing item3 ends the
// list.
TEST_F(PlaylistEditor, SavingThreeOverFiveDeletesOnlyTheFourth) {
  StoredList() = Items({"a", "b", "c", "d", "e"});
  auto w = Open();
  Edit(*w, [](TPlaylistWindow& e) {
    // After each removal the selection stays on row 0, so the two clicks take "a" and then "b".
    Click(e.btnMelodyDelete);
    Click(e.btnMelodyDelete);
  });
  EXPECT_EQ(StoredList(), (Values{{"item0", "c"}, {"item1", "d"}, {"item2", "e"}, {"item4", "e"}}));
  EXPECT_EQ(LoadCustomPlayList(*fake.settings, "Tunes"), (Lines{"c", "d", "e"}));
  EXPECT_TRUE(fake.settings->Key("Other", "PlayList").empty()) << "titles keep their own lists";
}

TEST_F(PlaylistEditor, AddAppendsTheChosenFilesInOrderAndRemembersTheFolder) {
  StoredList() = Items({"/old.wav"});
  const QString music = QString::fromStdString(dir.File("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  auto w = Open();
  Edit(*w, [&](TPlaylistWindow& e) {
    std::vector<QString> folders;
    QStringList filters;
    int call = 0;
    e.RunOpenDialog = [&](QFileDialog& d) {
      // Recorded on every opening, before any files are returned, so folders[1] shows what the
      // first choice left behind. That is the folder of the first file chosen, not of "/d.wma",
      // the last.
      folders.push_back(d.directory().absolutePath());
      filters = d.nameFilters();
      EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFiles);
      ++call;
      if (call == 1)
        return QStringList{music + "/b.mp3", music + "/a.wav", "/other/c.mid", "/d.wma"};
      return QStringList();  // cancelled
    };
    Click(e.btnMelodyAdd);
    const std::string m = music.toStdString();
    EXPECT_EQ(Shown(e), (Lines{"/old.wav", m + "/b.mp3", m + "/a.wav", "/other/c.mid", "/d.wma"}));
    // Empties the list so that the cancelled Add has nothing to show and Delete, index 1, must be
    // off.
    Click(e.btnMelodyDelAll);
    Click(e.btnMelodyAdd);
    EXPECT_EQ(Enabled(e)[1], false) << "a cancel still updates the buttons";
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[1], music);
    ASSERT_EQ(filters.size(), 5);
    EXPECT_TRUE(filters[0].startsWith("Audio Files (*.mid;*.mp3;*wma;*.wav) "))
        << filters[0].toStdString();
    EXPECT_TRUE(filters[4].startsWith("Windows Media Audio (*wma) "));
  });
}

TEST_F(PlaylistEditor, PlayingAMissingFileSaysSoAndKeepsTheLine) {
  StoredList() = Items({dir.File("gone.mp3")});
  auto w = Open();
  Edit(*w, [](TPlaylistWindow& e) { Click(e.btnPlay); });
  ASSERT_EQ(fake.messages->shown.size(), 1u);
  EXPECT_EQ(fake.messages->shown[0].text, "Specified file does not exist.");
  EXPECT_EQ(fake.messages->shown[0].caption, "Tunes");
  EXPECT_EQ(fake.messages->shown[0].icon, MessageBoxes::Icon::Error);
  EXPECT_EQ(LoadCustomPlayList(*fake.settings, "Tunes"), Lines{dir.File("gone.mp3")});
}

TEST_F(PlaylistEditor, PlayAndStopGoThroughThePreviewPlayerThatOutlivesTheWindow) {
  const std::string a = dir.File("a.wav"), b = dir.File("b.mp3"), bad = dir.File("bad.wav");
  // The files must exist, or Play would report them as missing before the player could refuse
  // bad.wav.
  for (const std::string& f : {a, b, bad}) WriteFileBytes(f, Bytes(8, 0));
  fake.media->unplayable->push_back(bad);
  StoredList() = Items({a, b, bad});
  auto w = Open();
  const size_t before = fake.media->created.size();  // the window's own players
  FakeMediaPlayer* player = nullptr;
  Edit(*w, [&](TPlaylistWindow& e) {
    // Opening the editor creates exactly one player, so the newest one is the preview player.
    ASSERT_EQ(fake.media->created.size(), before + 1);
    player = fake.media->created.back();
    Click(e.btnPlay);
    EXPECT_TRUE(player->playing);
    Select(e, 1);
    Click(e.btnPlay);
    EXPECT_EQ(player->played, (Lines{a, b}));
    EXPECT_TRUE(player->playing);
    Click(e.btnStop);
    EXPECT_FALSE(player->isOpen || player->playing);
    // Starts a sound again, so that the refused file has a running one to close.
    Select(e, 0);
    Click(e.btnPlay);
    EXPECT_TRUE(fake.messages->shown.empty());
    Select(e, 2);
    Click(e.btnPlay);
    EXPECT_FALSE(player->playing) << "the last play was closed first";
    ASSERT_EQ(fake.messages->shown.size(), 1u) << "a file the player refuses is reported";
    EXPECT_EQ(fake.messages->shown[0].icon, MessageBoxes::Icon::Error);
    Select(e, 1);
    Click(e.btnPlay);
  });
  // A failed ASSERT inside the lambda leaves only the lambda, so the pointer may still be null
  // here.
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->playing) << "the preview goes on after the editor closed";
  Edit(*w, [&](TPlaylistWindow&) {
    EXPECT_EQ(fake.media->created.size(), before + 1) << "the same editor and player";
  });
  w->close();
}

// The input alternates text and patterns, split by "|". Semicolons become spaces only in the
// appended group; the text keeps its own. A text with empty patterns still yields an entry, while
// an empty string yields none.
TEST(PlaylistFilter, EachTextStaysAsGivenWithItsPatterns) {
  EXPECT_EQ(DialogNameFilters("Audio (*.a;*b)|*.a;*b|One|*.x"),
            (QStringList{"Audio (*.a;*b) (*.a *b)", "One (*.x)"}));
  EXPECT_EQ(DialogNameFilters("Dangling|"), QStringList{"Dangling ()"});
  EXPECT_TRUE(DialogNameFilters("").isEmpty());
}

}  // namespace
}  // namespace saver
