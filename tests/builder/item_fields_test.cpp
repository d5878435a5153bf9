// The item and effect fields of the builder's window: each edit through its
// control sets that one field on every selected item (or on the show) as one
// undo step, the controls show a project's values, and what they set reaches
// the package.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builder_test_window.h"
#include "builder_window.h"
#include "effect_list_widget.h"
#include "field_rows.h"
#include "package/package_reader.h"
#include "project/manifest.h"
#include "project/show_build.h"
#include "support/gif_writer.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace saver {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Effects are numbered from 1 and stored one char each, in rising order, so effect n sits at index
// n - 1: effect 115 is at index 114. The EffectList's rows follow the same order, which is why row
// 114 and erase(114, 1) below speak of the same effect.
std::string AllEffects() {
  std::string all;
  for (int e = 1; e <= 120; ++e) all += char(e);
  return all;
}

// The helpers work on the fixture's `window` and write their files into its `dir`. The usual
// course of a test is to save a project, Open() it, Select() rows, work a control found by object
// name, then compare Show() with a copy taken before.
class ItemFieldsTest : public test::BuilderTestWindow {
 protected:
  // The width grows with the seed (16, 24 and 32 pixels for 0, 1 and 2), so pictures of different
  // seeds differ in size as well as noise. No folder is made here: `name` has to be a plain file
  // name.
  std::string Photo(const std::string& name, int seed) {
    const std::string file = dir.File(name);
    WriteFileBytes(file,
                   test::ImageBytes(test::NoiseImage(16 + 8 * seed, 16, uint32_t(seed)), "JPEG"));
    return file;
  }
  // Sets the file and the extension and nothing else, so the other record fields keep their
  // defaults and a test can tell what it changed itself.
  ShowItem PhotoItem(int seed) {
    ShowItem item;
    item.file = Photo("p" + std::to_string(seed) + ".jpg", seed);
    item.record.extension = ".JPG";
    return item;
  }

  // Three pictures whose fields differ, so that an edit that touched more
  // than its field, or the middle item (never selected), shows.
  std::string ThreeItems() {
    ShowContent show = NewShow("Fields");
    for (int i = 0; i < 3; ++i) show.items.push_back(PhotoItem(i));
    // Not just filler: the itemUseShowEffects case expects this 6 as the speed that items get when
    // they stop using the show's effects.
    show.header.effectSpeed = 6;
    show.items[0].record.captionText = "First";
    show.items[0].record.captionFontStyle = 1;
    show.items[1].record.captionFontStyle = 4;
    show.items[2].record.imageFlags = 1;
    show.items[2].record.captionPosition = 8;
    const std::string file = dir.File("three.json");
    SaveProject(show, file);
    return file;
  }

  // A picture with every field set, one with none, a Flash movie that plays
  // for a day, a mask and a sound.
  std::string FullItems() {
    ShowContent show = NewShow("Full");
    show.items = {PhotoItem(1), PhotoItem(2), {dir.File("movie.swf"), true, {}}};
    // Random bytes do for the movie, since the tests read its fields and never play it.
    WriteFileBytes(show.items[2].file, test::RandomBytes(100, 2));
    show.items[2].record.extension = ".SWF";
    show.items[2].record.durationSeconds = -2;
    // Each value here reappears in the table of TheControlsShowTheFirstSelectedItemsFields, so the
    // two have to be changed together.
    ItemRecord& r = show.items[0].record;
    r.captionPosition = 4;
    r.captionColor = 0x0000FF;
    r.captionMarginX = 5;
    r.captionMarginY = -6;
    r.captionBackColor = 0x123456;
    r.captionFontName = "Liberation Serif";
    // Style bits: 2 is bold and 8 is strike-out, so the bold and strike-out boxes show on while
    // italic and underline show off.
    r.captionFontStyle = 2 | 8;
    r.captionFontSize = 20;
    r.captionText = "Two\r\nl\xEEnes";  // package text is Latin-1
    r.captionTransparent = 1;
    r.captionSmooth = 1;
    r.captionShadow = 1;
    r.durationSeconds = 9;
    r.sizeMode = 3;
    // An index into show.masks, as soundIndex is into show.sounds. 0 is the first entry, filled in
    // below, and "none" is -1, not 0.
    r.maskIndex = 0;
    r.soundIndex = 0;
    // Bit 1 mirrors and bit 4 makes grey. The upside-down flag is left clear, so that one of the
    // three boxes shows off.
    r.imageFlags = 1 | 4;
    r.effects = "\x03\x04";
    r.effectSpeed = 7;
    const std::string mask = dir.File("mask.png");
    WriteFileBytes(mask, test::SolidPng(8, 8, Qt::white));
    const std::string sound = dir.File("s.wav");
    WriteFileBytes(sound, test::RandomBytes(300, 7));
    // The trailing 1 is the mask format for PNG, matching what SolidPng writes.
    show.masks = {{mask, true, {{}, 1}}};
    show.sounds = {{sound, false, {{}, ".WAV"}}};
    const std::string file = dir.File("full.json");
    SaveProject(show, file);
    return file;
  }

  // The ASSERT returns from this helper alone: after a failed open the calling test is marked
  // failed but runs on with the show it had.
  void Open(const std::string& project) {
    ASSERT_TRUE(window->OpenFile(QString::fromStdString(project)));
  }
  // A reference to the live show, which changes with each edit. A test that needs the state before
  // an edit has to copy it, as `const ShowContent before = Show();` does.
  const ShowContent& Show() { return window->project().show(); }

  // Selects the item rows as a click and Ctrl+clicks would.
  void Select(const std::vector<int>& rows) {
    auto* list = window->findChild<QAbstractItemView*>("itemList");
    ASSERT_NE(list, nullptr);
    // The Select flag below only adds rows, so the old selection has to go first. With no rows
    // given, nothing is left selected.
    list->clearSelection();
    for (int r : rows)
      list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select);
  }

  template <typename T = QWidget>
  T* Find(const char* name) {
    T* found = window->findChild<T*>(name);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. On
    // a wrong name the failure gives that name and the caller gets null.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // All of its text replaced, as typed, and Return.
  static void TypeInto(QWidget* w, const QString& text) {
    // Focus comes first so that the widget can later notice losing it; Ctrl+A then makes the typed
    // text replace the old, including a spin box's suffix such as " pt". Return ends the edit,
    // which is when the new value is expected in the show.
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
  }
  static void Choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made by the
    // user, so the signal is sent by hand.
    box->setCurrentIndex(index);
    emit box->activated(index);
  }

  void Undo() { window->findChild<QAction*>("undoAction")->trigger(); }

  // Answers the next file dialog with `file`.
  static void AnswerFileDialog(const std::string& file) {
    // Call this before the click that opens the dialog: the click does not return while the dialog
    // is open, and the timer fires inside the dialog's own event loop. `file` is captured by value
    // because the lambda runs after this function has returned.
    QTimer::singleShot(0, [file] {
      QFileDialog* dialog = nullptr;
      ASSERT_TRUE(WaitFor(
          [&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr;
          },
          5000));
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      // Closes the dialog before the ASSERT fails, as otherwise its event loop would keep the test
      // waiting for an answer.
      if (!name) dialog->reject();
      ASSERT_NE(name, nullptr);
      // The completer is dropped so that it cannot alter the name between setting it and Return.
      name->setCompleter(nullptr);
      name->setText(QString::fromStdString(file));
      QTest::keyClick(name, Qt::Key_Return);
    });
  }

};

// The two selected items (0 and 2) get the change.
std::function<void(ShowContent&)> OnSelected(std::function<void(ItemRecord&)> change) {
  // `change` is copied into the returned function, which is called long after the argument is
  // gone. Item 1 is left out on purpose: comparing whole shows then proves that the unselected
  // item kept its fields.
  return [change](ShowContent& show) {
    change(show.items[0].record);
    change(show.items[2].record);
  };
}

// Each case opens the project afresh, makes its edit through the control, and compares the whole
// show with a copy on which `expect` made the same change directly. Any other field that moved
// therefore fails the case, and one Undo must bring the copy back.
TEST_F(ItemFieldsTest, AnEditSetsItsFieldOnEverySelectedItemAsOneUndoStep) {
  const std::string project = ThreeItems();
  // Space toggles a check box and presses a button, so the same helper serves the flags and the
  // colour button.
  auto space = [this](const char* name) {
    QWidget* w = Find(name);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Space);
  };
  // Used both as an edit under test and as the setup of the cases that need the item's own effect
  // controls, which are disabled while an item uses the show's.
  const auto ownEffects = [&] { space("itemUseShowEffects"); };
  struct Case {
    const char* control;
    std::function<void()> setup;  // steps of their own before the edit
    std::function<void()> edit;
    std::function<void(ShowContent&)> expect;
  };
  const std::vector<Case> cases = {
      {"captionEdit", nullptr,
       [&] {
         auto* edit = Find<QPlainTextEdit>("captionEdit");
         edit->setFocus();
         QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(edit, "Line one");
         // Shift+Return breaks the line and plain Return ends the edit. The break is stored as
         // \r\n, though the control itself holds a single \n.
         QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
         QTest::keyClicks(edit, "two");
         QTest::keyClick(edit, Qt::Key_Return);
       },
       OnSelected([](ItemRecord& r) { r.captionText = "Line one\r\ntwo"; })},
      // Typed and left with Tab: ended as by Return.
      {"captionEdit", nullptr,
       [&] {
         auto* edit = Find<QPlainTextEdit>("captionEdit");
         edit->setFocus();
         // The control holds the first selected item's caption, "First", so typing at its end
         // makes "First more". Both items get that whole text, though item 2 had no such caption.
         QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
         QTest::keyClicks(edit, " more");
         QTest::keyClick(edit, Qt::Key_Tab);
         EXPECT_FALSE(edit->hasFocus());
       },
       OnSelected([](ItemRecord& r) { r.captionText = "First more"; })},
      {"captionFont", nullptr,
       [&] {
         QLineEdit* name = Find<QFontComboBox>("captionFont")->lineEdit();
         name->setText("Liberation Mono");
         // setText() does not emit editingFinished(), so the signal that ends the edit is sent by
         // hand.
         emit name->editingFinished();
       },
       OnSelected([](ItemRecord& r) { r.captionFontName = "Liberation Mono"; })},
      {"captionSize", nullptr, [&] { TypeInto(Find("captionSize"), "24"); },
       OnSelected([](ItemRecord& r) { r.captionFontSize = 24; })},
      // Bold joins the style bits each item has.
      {"captionBold", nullptr, [&] { space("captionBold"); },
       OnSelected([](ItemRecord& r) { r.captionFontStyle |= 2; })},
      {"captionNoBox", nullptr, [&] { space("captionNoBox"); },
       OnSelected([](ItemRecord& r) { r.captionTransparent = 1; })},
      {"captionColour", nullptr,
       [&] {
         // Set up before the button is pressed, since the modal dialog holds up the test until it
         // is closed; the lambda runs from the dialog's event loop.
         QTimer::singleShot(0, [] {
           QColorDialog* dialog = nullptr;
           ASSERT_TRUE(WaitFor([&] {
             dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
             return dialog != nullptr;
           }));
           // Colours are stored with red in the lowest byte, so red 0x12, green 0x34, blue 0x56 is
           // expected as 0x563412.
           dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
           dialog->accept();
         });
         space("captionColour");
       },
       OnSelected([](ItemRecord& r) { r.captionColor = 0x563412; })},
      {"captionPosition", nullptr,
       [&] { Choose(Find<QComboBox>("captionPosition"), "Bottom right"); },
       OnSelected([](ItemRecord& r) { r.captionPosition = 4; })},
      {"captionMarginY", nullptr, [&] { TypeInto(Find("captionMarginY"), "-12"); },
       OnSelected([](ItemRecord& r) { r.captionMarginY = -12; })},
      {"secondsEdit", nullptr, [&] { TypeInto(Find("secondsEdit"), "12"); },
       OnSelected([](ItemRecord& r) { r.durationSeconds = 12; })},
      {"itemSizeMode", nullptr,
       [&] { Choose(Find<QComboBox>("itemSizeMode"), "Stretch to fit screen"); },
       OnSelected([](ItemRecord& r) { r.sizeMode = 1; })},
      {"itemGrey", nullptr, [&] { space("itemGrey"); },
       OnSelected([](ItemRecord& r) { r.imageFlags |= 4; })},
      // Own effects start as the show's: nothing changes on screen yet.
      {"itemUseShowEffects", nullptr, ownEffects, OnSelected([](ItemRecord& r) {
         r.effectSpeed = 6;
         r.effects = AllEffects();
       })},
      {"itemEffects", ownEffects,
       [&] {
         QListWidget* list = Find<EffectList>("itemEffects")->list();
         list->setFocus();
         // Row 114 is effect 115. The setup gave the items all 120 effects, so Space unchecks it,
         // and the expected text loses the char at index 114.
         list->setCurrentRow(114);
         QTest::keyClick(list, Qt::Key_Space);
       },
       OnSelected([](ItemRecord& r) { r.effects.erase(114, 1); })},
      {"itemEffectSpeed", ownEffects, [&] { TypeInto(Find("itemEffectSpeed"), "9"); },
       OnSelected([](ItemRecord& r) { r.effectSpeed = 9; })},
      {"showEffects", nullptr,
       [&] {
         // The show's own effect controls are on the second tab, which has to be in front before
         // they are clicked or typed into.
         Find<QTabWidget>("fieldTabs")->setCurrentIndex(1);
         QTest::mouseClick(Find<EffectList>("showEffects")->noneButton(), Qt::LeftButton);
       },
       [](ShowContent& show) { show.strings.defaultEffects().clear(); }},
      {"showEffectSpeed", nullptr,
       [&] {
         Find<QTabWidget>("fieldTabs")->setCurrentIndex(1);
         TypeInto(Find("showEffectSpeed"), "2");
       },
       [](ShowContent& show) { show.header.effectSpeed = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // Opening the project again also starts the undo history afresh; the CanUndo() check at the
    // end of each case relies on that.
    Open(project);
    // The last cases leave the second tab in front, and the item fields are on the first.
    Find<QTabWidget>("fieldTabs")->setCurrentIndex(0);
    Select({0, 2});
    if (c.setup) c.setup();
    // Taken after the setup, so that the setup's own change is not counted as part of the edit.
    const ShowContent before = Show();
    c.edit();
    ShowContent expected = before;
    c.expect(expected);
    EXPECT_EQ(Show(), expected);
    // Guards against an empty case: if the edit set a value the items already had, the comparison
    // above would pass without proving anything.
    EXPECT_NE(Show(), before);
    // One step: undone, the show is as it was, and only the setup's step is left.
    Undo();
    EXPECT_EQ(Show(), before);
    // With no setup the history must now be empty, so the edit was one step and not two. With a
    // setup, its step must still be there to undo.
    EXPECT_EQ(window->project().CanUndo(), bool(c.setup));
  }
}

TEST_F(ItemFieldsTest, ChoosingASoundForTwoItemsAddsOneSoundInOneStep) {
  Open(ThreeItems());
  Select({0, 2});
  const ShowContent before = Show();
  const std::string wav = dir.File("ring.wav");
  // Random bytes again: a sound is taken without being decoded, and its extension is the file
  // name's in capitals.
  WriteFileBytes(wav, test::RandomBytes(200, 1));
  auto* sound = Find<QComboBox>("itemSound");
  AnswerFileDialog(wav);
  QTest::mouseClick(Find<QPushButton>("chooseSound"), Qt::LeftButton);

  ShowContent expected = before;
  expected.sounds = {{wav, true, {{}, ".WAV"}}};
  // The new sound is the only one, so its index is 0 for both selected items; item 1 still has
  // none.
  expected.items[0].record.soundIndex = expected.items[2].record.soundIndex = 0;
  EXPECT_EQ(Show(), expected);
  EXPECT_EQ(sound->currentText(), "ring.wav");

  // The same file for another item is the same sound.
  Select({1});
  AnswerFileDialog(wav);
  QTest::mouseClick(Find<QPushButton>("chooseSound"), Qt::LeftButton);
  // Only the index of item 1 changes. `expected.sounds` still holds one entry, so a second copy of
  // ring.wav would fail the comparison.
  expected.items[1].record.soundIndex = 0;
  EXPECT_EQ(Show(), expected);

  // One undo for each of the two choices. That nothing is left to undo afterwards shows that
  // adding the sound and pointing both items at it was a single step.
  Undo();
  Undo();
  EXPECT_EQ(Show(), before);
  EXPECT_FALSE(window->project().CanUndo());

  // "None" takes an item's sound away and leaves the sound in the show.
  window->findChild<QAction*>("redoAction")->trigger();
  // The single redo brought back only the first choice: items 0 and 2 have the sound and item 1
  // does not.
  Select({2});
  Choose(sound, "None");
  EXPECT_EQ(Show().items[2].record.soundIndex, -1);
  EXPECT_EQ(Show().sounds.size(), 1u);
}

// A mask's format comes from what its file holds, whatever its name says;
// a file that is no BMP, PNG or GIF is refused with a message.
TEST_F(ItemFieldsTest, AMaskTakesItsFormatFromItsFileOrIsRefused) {
  const QImage picture = test::NoiseImage(8, 8, 3);
  const QByteArray gif = test::MakeGif(2, 2, {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                                       {test::SolidGifFrame(2, 2, 1, 0)});
  struct Case {
    const char* name;
    Bytes bytes;
    int format;  // -1: refused
  };
  // The formats are 0 for BMP, 1 for PNG and 2 for GIF. The last three names disagree with their
  // contents: a PNG called .gif is taken as 1, while a JPEG called .png and plain text called .bmp
  // are refused.
  const std::vector<Case> cases = {
      {"m.bmp", test::ImageBytes(picture, "BMP"), 0},
      {"m.png", test::ImageBytes(picture, "PNG"), 1},
      {"m.gif", Bytes(gif.begin(), gif.end()), 2},
      {"png-named.gif", test::ImageBytes(picture, "PNG"), 1},
      {"photo.png", test::ImageBytes(picture, "JPEG"), -1},
      {"notes.bmp", Bytes{'h', 'e', 'l', 'l', 'o'}, -1},
  };
  const std::string project = ThreeItems();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(project);
    Select({0, 2});
    const ShowContent before = Show();
    const std::string file = dir.File(c.name);
    WriteFileBytes(file, c.bytes);
    QString message;
    QTimer answer;
    // Polls every 20 ms because the message box, if it comes, opens while the click below is still
    // being handled. The cast passes over the file dialog, which AnswerFileDialog answers.
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        message = box->text();
        box->accept();
      }
    });
    answer.start(20);
    AnswerFileDialog(file);
    auto* mask = Find<QComboBox>("itemMask");
    // Returns once the dialog, and the message box after a refusal, are closed, so `message` is
    // final here and can be checked without waiting.
    QTest::mouseClick(Find<QPushButton>("chooseMask"), Qt::LeftButton);
    answer.stop();
    if (c.format < 0) {
      EXPECT_TRUE(message.contains(c.name)) << message.toStdString();
      EXPECT_TRUE(message.contains("BMP, PNG or GIF")) << message.toStdString();
      // A refusal must leave no trace: neither a mask in the show nor an index on the selected
      // items.
      EXPECT_EQ(Show(), before);
      EXPECT_EQ(mask->currentText(), "None");
      continue;
    }
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    ShowContent expected = before;
    expected.masks = {{file, true, {{}, uint8_t(c.format)}}};
    expected.items[0].record.maskIndex = expected.items[2].record.maskIndex = 0;
    EXPECT_EQ(Show(), expected);
    EXPECT_EQ(mask->currentText(), c.name);
  }
}

// What a control shows, as text: the value, a check box's state, a
// colour's value, the effects' numbers.
QString Shown(QWidget* w) {
  if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return edit->toPlainText();
  if (auto* box = qobject_cast<QComboBox*>(w)) return box->currentText();
  // text() and not value(), so that suffixes and special values are compared as the user reads
  // them: "20 pt", "Show's default".
  if (auto* spin = qobject_cast<QSpinBox*>(w)) return spin->text();
  if (auto* check = qobject_cast<QCheckBox*>(w))
    return check->checkState() == Qt::Checked     ? "on"
           : check->checkState() == Qt::Unchecked ? "off"
                                                  : "mixed";
  // Hexadecimal without leading zeros: 0x0000FF is "ff".
  if (auto* colour = dynamic_cast<ColourButton*>(w)) return QString::number(colour->value(), 16);
  if (auto* effects = dynamic_cast<EffectList*>(w)) {
    QStringList numbers;
    for (char e : effects->Selection()) numbers << QString::number(int(e));
    return numbers.join(' ');
  }
  // A null widget ends up here too, as each cast of null gives null. A name that Find() did not
  // find then fails the comparison instead of crashing.
  return "(unknown control)";
}

// Compares each control with the field FullItems() gave item 0, then goes through a mixed
// selection, the special values of the seconds, and no selection at all.
TEST_F(ItemFieldsTest, TheControlsShowTheFirstSelectedItemsFields) {
  Open(FullItems());
  Select({0});
  const std::vector<std::pair<const char*, QString>> shown = {
      {"captionEdit", "Two\nl\u00EEnes"},
      {"captionFont", "Liberation Serif"},
      {"captionSize", "20 pt"},
      {"captionBold", "on"},
      {"captionItalic", "off"},
      {"captionUnderline", "off"},
      {"captionStrikeOut", "on"},
      {"captionColour", "ff"},
      {"captionBoxColour", "123456"},
      {"captionNoBox", "on"},
      {"captionPosition", "Bottom right"},
      {"captionMarginX", "5 px"},
      {"captionMarginY", "-6 px"},
      {"captionSmooth", "on"},
      {"captionShadow", "on"},
      {"secondsEdit", "9"},
      {"itemSizeMode", "Do not change size, at a random position"},
      {"itemMirror", "on"},
      {"itemUpsideDown", "off"},
      {"itemGrey", "on"},
      {"itemUseShowEffects", "off"},
      {"itemEffects", "3 4"},
      {"itemEffectSpeed", "7"},
      {"itemSound", "s.wav"},
      {"itemMask", "mask.png"},
  };
  for (const auto& [name, value] : shown) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Shown(Find(name)), value);
  }

  // With an item of defaults beside it: mixed flags, and the effects of their
  // own cannot be edited while one item has none.
  Select({0, 1});
  // Item 0 has the mirror flag and item 1 does not, so the box can show neither on nor off. Text
  // fields have no such state and show the first item's value.
  EXPECT_EQ(Shown(Find("itemMirror")), "mixed");
  EXPECT_EQ(Shown(Find("itemUseShowEffects")), "mixed");
  EXPECT_FALSE(Find("itemEffects")->isEnabled());
  EXPECT_EQ(Shown(Find("captionEdit")), "Two\nl\u00EEnes");
  // The seconds' special values: the picture's 0, the movie's -2.
  Select({1});
  EXPECT_EQ(Shown(Find("secondsEdit")), "Show's default");
  Select({2});
  EXPECT_EQ(Shown(Find("secondsEdit")), "A day, whatever the movie does");
  // Special values can be typed by their text: this one is stored as -1 in place of the movie's
  // -2.
  TypeInto(Find("secondsEdit"), "Until the movie ends");
  EXPECT_EQ(Show().items[2].record.durationSeconds, -1);
  Select({0, 1});
  // A click on a mixed box sets the flag on both.
  QTest::keyClick(Find("itemMirror"), Qt::Key_Space);
  EXPECT_EQ(Shown(Find("itemMirror")), "on");
  // Item 1 goes from 0 to 1, while item 0 keeps its grey bit and stays at 5: the edit sets one bit
  // and does not copy the first item's flags.
  EXPECT_EQ(Show().items[1].record.imageFlags, 1);
  EXPECT_EQ(Show().items[0].record.imageFlags, 1 | 4);

  Select({});
  EXPECT_FALSE(Find("captionEdit")->isEnabled());
  EXPECT_FALSE(Find("itemSound")->isEnabled());
}

TEST_F(ItemFieldsTest, APackageMadeFromTheProjectHasEveryItemField) {
  Open(FullItems());
  Select({1});
  // One edit made through the window, so that the package is built from the edited show and not
  // merely from what the project file held.
  TypeInto(Find("captionSize"), "31");
  const ShowContent show = Show();
  const std::string out = dir.File("Full.scr");
  BuildScreensaver(show, player, out, nullptr);
  Package package;
  ASSERT_TRUE(ReadPackageFile(out, package, true).ok());
  ASSERT_EQ(package.items.size(), show.items.size());
  for (size_t i = 0; i < show.items.size(); ++i) {
    SCOPED_TRACE(i);
    ItemRecord expected = show.items[i].record;
    // The entry tells how the item's data is stored, such as its size and packed size, and is
    // known only once the package is written. It is taken from the result so that the remaining
    // fields can be compared as a whole.
    expected.entry = package.items[i].entry;
    EXPECT_EQ(package.items[i], expected);
  }
  // The loop compares with the show as it stands, so it would pass even if typing the size had
  // changed nothing. This line ties the result to the typed 31.
  EXPECT_EQ(package.items[1].captionFontSize, 31);
  ASSERT_EQ(package.masks.size(), 1u);
  EXPECT_EQ(package.masks[0].maskFormat, 1);
  ASSERT_EQ(package.sounds.size(), 1u);
  EXPECT_EQ(package.sounds[0].extension, ".WAV");
}

TEST(EffectListTest, SelectionTextsRoundTripAndEveryUserChangeIsTold) {
  // A widget cannot be made without a QApplication, and this test has no fixture to provide one.
  test::GuiApp();
  EffectList effects;
  effects.show();
  for (const std::string& selection :
       {std::string(), AllEffects(), std::string("\x01"), std::string("\x73"),
        std::string("\x01\x05\x78"), std::string("\x02\x03\x40\x41\x42")}) {
    // Traced by length, because the selections are mostly unprintable chars.
    SCOPED_TRACE(selection.size());
    effects.SetSelection(selection);
    EXPECT_EQ(effects.Selection(), selection);
  }
  std::vector<std::string> told;
  effects.changed = [&told](const std::string& selection) { told.push_back(selection); };
  effects.SetSelection("\x01");
  // Setting the selection from code must stay silent; only what the user does is told.
  EXPECT_TRUE(told.empty());
  QTest::mouseClick(effects.allButton(), Qt::LeftButton);
  QTest::mouseClick(effects.noneButton(), Qt::LeftButton);
  // From the keyboard: to "Crossfade", and Space checks it.
  effects.list()->setFocus();
  // Making a row current is not a change, so it adds nothing to `told`. The None button has just
  // cleared the list, so Space checks effect 115 alone, which is "\x73".
  effects.list()->setCurrentRow(114);
  QTest::keyClick(effects.list(), Qt::Key_Space);
  EXPECT_EQ(told, (std::vector<std::string>{AllEffects(), "", "\x73"}));
  EXPECT_EQ(effects.list()->item(114)->text(), "Crossfade");
}

}  // namespace
}  // namespace saver
