// The show's music on the builder's "Show" page: the tracks in playing
// order, added by dialog, moved and removed by key or button, each edit one
// undo step; music the player cannot play left out with why; the flags.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "builder/builder_test_window.h"
#include "package/package_reader.h"
#include "project/manifest.h"
#include "project/show_build.h"
#include "support/media_files.h"

#include <filesystem>
#include <functional>

namespace saver {
namespace {

namespace fs = std::filesystem;

// Drives the music list and the flags in a builder window and reads the result from the project.
// Files are written to the test's folder, their quoted names are set up for the next file dialog,
// and only then is the button clicked, since the dialog blocks until it is answered. After an edit
// the list widget is compared with the project's tracks, and a single undo has to give back the
// whole show. The page with these controls must be the current tab first, or clicks and focus
// would not reach them.
class MusicFieldsTest : public test::BuilderTestWindow {
 protected:
  void SetUp() override {
    BuilderTestWindow::SetUp();
    Find<QTabWidget>("fieldTabs")->setCurrentWidget(Find<QWidget>("showPage"));
  }

  // Three tracks of three kinds and sizes, and a picture item.
  void ThreeTracksAndAnItem() {
    WriteFileBytes(dir.File("a.mid"), test::Midi(2));
    WriteFileBytes(dir.File("b.wav"), test::Wav(0.05));
    // The letters ID3, two more bytes and zeros up to 777 are enough to be taken as an MP3; the
    // size is checked again in the built package.
    Bytes mp3 = {'I', 'D', '3', 4, 0};
    mp3.resize(777, 0);
    WriteFileBytes(dir.File("c.mp3"), mp3);
    WriteFileBytes(dir.File("p.jpg"), test::ImageBytes(test::NoiseImage(16, 16, 1), "JPEG"));
    // The picture goes in first, so its undo step lies under the music's and one undo takes back
    // the music alone.
    window->AddPaths(0, {QString::fromStdString(dir.File("p.jpg"))});
    TypeIntoNextDialog(Quoted({"a.mid", "b.wav", "c.mp3"}));
    QTest::mouseClick(Find<QPushButton>("addMusicButton"), Qt::LeftButton);
  }

  // Files of the test's folder as a file dialog takes several.
  QString Quoted(const std::vector<std::string>& names) {
    QStringList quoted;
    // Qt's file dialog takes several names when each is in quotes with a space between them.
    for (const std::string& n : names) quoted << "\"" + QString::fromStdString(dir.File(n)) + "\"";
    return quoted.join(' ');
  }

  QStringList Tracks() {
    QStringList names;
    for (const ShowMelody& m : window->project().show().melodies)
      names << QFileInfo(QString::fromStdString(m.file)).fileName();
    // The list shows the same, in the same order.
    auto* list = Find<QListWidget>("musicList");
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    // EXPECT, not ASSERT, which cannot be used in a function that returns a value. A caller that
    // compares the result has so checked the project and the list at once.
    EXPECT_EQ(rows, names);
    return names;
  }

  void Undo() { window->findChild<QAction*>("undoAction")->trigger(); }
};

TEST_F(MusicFieldsTest, AddingMovingAndRemovingTracksAreEachOneUndoStep) {
  ThreeTracksAndAnItem();
  ASSERT_EQ(Tracks(), (QStringList{"a.mid", "b.wav", "c.mp3"}));
  const ShowContent three = window->project().show();
  EXPECT_EQ(three.melodies[0].record.extension, ".MID");
  EXPECT_EQ(three.melodies[2].record.extension, ".MP3");
  EXPECT_EQ(window->project().UndoText(), "Add music");
  Undo();
  EXPECT_TRUE(window->project().show().melodies.empty());
  EXPECT_EQ(window->project().show().items.size(), 1u);
  window->findChild<QAction*>("redoAction")->trigger();
  ASSERT_EQ(window->project().show(), three);

  auto* list = Find<QListWidget>("musicList");
  struct Case {
    const char* how;
    std::vector<int> selected;
    std::function<void()> act;
    QStringList expected;
    const char* step;
  };
  auto key = [&](const char* keys) {
    // Captured by value, since the action runs after this lambda has returned. The focus goes to
    // the list first because the window's item actions have the same keys.
    return [this, list, keys] {
      list->setFocus();
      Keys(QKeySequence(keys));
    };
  };
  auto click = [&](const char* button) {
    return [this, button] { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); };
  };
  // Each case starts from a, b, c, as the one before it was undone. Two selected rows move as a
  // block: rows 0 and 1 going down by one let c pass above them, which gives c, a, b.
  const Case cases[] = {
      {"Alt+Up", {1}, key("Alt+Up"), {"b.wav", "a.mid", "c.mp3"}, "Move music"},
      {"Alt+Down, two", {0, 1}, key("Alt+Down"), {"c.mp3", "a.mid", "b.wav"}, "Move music"},
      {"Delete, two", {0, 2}, key("Del"), {"b.wav"}, "Remove music"},
      {"Move Up", {2}, click("moveMusicUpButton"), {"a.mid", "c.mp3", "b.wav"}, "Move music"},
      {"Move Down", {0}, click("moveMusicDownButton"), {"b.wav", "a.mid", "c.mp3"}, "Move music"},
      {"Remove", {1}, click("removeMusicButton"), {"a.mid", "c.mp3"}, "Remove music"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The selection of the case before would otherwise become part of this one.
    list->clearSelection();
    for (int r : c.selected) list->item(r)->setSelected(true);
    c.act();
    EXPECT_EQ(Tracks(), c.expected);
    // The window's items, whose actions share the keys, are untouched.
    EXPECT_EQ(window->project().show().items, three.items);
    EXPECT_EQ(window->project().UndoText(), c.step);
    // A single undo that restores two moved or removed rows shows that they were one step.
    Undo();
    EXPECT_EQ(window->project().show(), three);
  }
}

TEST_F(MusicFieldsTest, MusicThePlayerCannotPlayIsLeftOutWithWhyAndTheShowIsUnchanged) {
  WriteFileBytes(dir.File("notes.txt"), Bytes{'l', 'a'});
  // A WAV under an MP3's name: the extension alone would pass, so the refusal rests on the
  // content.
  WriteFileBytes(dir.File("fake.mp3"), test::Wav(0.05));
  const ShowContent before = window->project().show();
  TypeIntoNextDialog(Quoted({"notes.txt", "fake.mp3"}));
  QTest::mouseClick(Find<QPushButton>("addMusicButton"), Qt::LeftButton);
  EXPECT_EQ(window->project().show(), before);
  // Refused files must not leave an empty step to undo either.
  EXPECT_FALSE(window->project().CanUndo());
  auto* leftOut = Find<QLabel>("musicLeftOut");
  EXPECT_TRUE(leftOut->isVisible());
  EXPECT_TRUE(leftOut->text().contains("notes.txt is no music the player plays"))
      << leftOut->text().toStdString();
  EXPECT_TRUE(leftOut->text().contains("fake.mp3 is not an MP3 file"))
      << leftOut->text().toStdString();
}

TEST_F(MusicFieldsTest, EachFlagSetsItsHeaderFieldAndShowsTheProjects) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop read, flip and compare the six flags.
    bool PackageHeader::*field;
  } const cases[] = {
      {"loopMusic", &PackageHeader::loopMusic},
      {"shuffleMusic", &PackageHeader::shuffleMusic},
      {"playOneRandom", &PackageHeader::playOneRandom},
      {"allowCustomPlaylist", &PackageHeader::allowCustomPlaylist},
      {"muteSounds", &PackageHeader::muteSounds},
      {"videoSoundOff", &PackageHeader::videoSoundOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From the project's value, whichever it is, to the other.
    const ShowContent before = window->project().show();
    auto* box = Find<QCheckBox>(c.name);
    EXPECT_EQ(box->isChecked(), before.header.*c.field);
    EXPECT_FALSE(box->accessibleName().isEmpty());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    PackageHeader expected = before.header;
    expected.*c.field = !(before.header.*c.field);
    // The whole header is compared, so a box that changed a second field as well would fail here.
    EXPECT_EQ(window->project().show().header, expected);
    Undo();
    EXPECT_EQ(window->project().show(), before);
    EXPECT_EQ(box->isChecked(), before.header.*c.field);
  }
  // A project's flags are shown when it opens.
  ShowContent show = NewShow("Flags");
  // Flipped from a new show's values, so a box left at its default would not pass.
  for (const Case& c : cases) show.header.*c.field = !(show.header.*c.field);
  SaveProject(show, dir.File("flags.json"));
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("flags.json"))));
  for (const Case& c : cases)
    EXPECT_EQ(Find<QCheckBox>(c.name)->isChecked(), show.header.*c.field) << c.name;
}

TEST_F(MusicFieldsTest, AScreensaverMadeFromTheProjectHasTheTracksInTheirOrder) {
  ThreeTracksAndAnItem();
  auto* list = Find<QListWidget>("musicList");
  list->clearSelection();
  list->item(2)->setSelected(true);
  list->setFocus();
  // The new order differs from both the order of adding and that of the names, so a build that
  // kept the first or sorted the tracks would fail.
  Keys(QKeySequence("Alt+Up"));
  ASSERT_EQ(Tracks(), (QStringList{"a.mid", "c.mp3", "b.wav"}));
  const std::string out = dir.File("Music.scr");
  BuildScreensaver(window->project().show(), player, out, {});
  Package p;
  ASSERT_TRUE(ReadPackageFile(out, p, true).ok());
  ASSERT_EQ(p.melodies.size(), 3u);
  const char* files[] = {"a.mid", "c.mp3", "b.wav"};
  const char* extensions[] = {".MID", ".MP3", ".WAV"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(p.melodies[i].extension, extensions[i]);
    // The size ties each entry to its own file; the second entry, c.mp3, must have 777 bytes.
    EXPECT_EQ(uint64_t(p.melodies[i].entry.dataSize), fs::file_size(dir.File(files[i])));
  }
}

}  // namespace
}  // namespace saver
