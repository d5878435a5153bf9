// The show's fields on the builder's "Show" page, driven as the user drives
// them (keys, clicks, the file and colour dialogs) and checked against the
// project: each edit changes its one field and is undone in one step.
#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder_test_window.h"
#include "builder_window.h"
#include "field_rows.h"
#include "package/package_reader.h"
#include "project/manifest.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace saver {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Works the controls of a builder window with keys, clicks and answered dialogs and compares the
// project with the values expected. A test saves a show, opens it through the window so that there
// is nothing to undo, acts on a control and reads the live project back. Modal dialogs block the
// code that opens them, so their answers are armed first, by a polling timer that fires inside the
// dialog's loop. Typed fields are taken on Return, but the about text, which has several lines,
// when the focus leaves it.
class ShowFieldsTest : public test::BuilderTestWindow {
 protected:
  void SetUp() override {
    BuilderTestWindow::SetUp();
    // An ASSERT that fails in the base's SetUp returns only from that function, so without this
    // the lines below could use a window that was not made.
    if (HasFatalFailure()) return;
    auto* tabs = window->findChild<QTabWidget*>("fieldTabs");
    tabs->setCurrentWidget(window->findChild<QWidget*>("showPage"));
  }

  std::string Picture(const std::string& name, const char* format, int seed = 1) {
    const std::string file = dir.File(name);
    WriteFileBytes(file, test::ImageBytes(test::NoiseImage(24, 16, uint32_t(seed)), format));
    return file;
  }

  // One photo and a background picture, saved and opened: no undo history.
  ShowContent FixtureShow() {
    ShowContent show = NewShow("Fixture");
    show.items = {{Picture("a.jpg", "JPEG"), true, {}}};
    show.items[0].record.extension = ".JPG";
    show.background = Picture("bg.png", "PNG");
    show.header.backgroundExt = ".PNG";
    return show;
  }
  void Open(const ShowContent& show) {
    // Goes through a file, since opening one is what gives the window a project without history;
    // the later checks of CanUndo rest on this.
    SaveProject(show, dir.File("Fixture.json"));
    ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("Fixture.json"))));
    ASSERT_FALSE(window->project().CanUndo());
  }
  // A reference to the live project: a test that needs the show as it was has to copy it before it
  // acts.
  const ShowContent& Show() { return window->project().show(); }

  template <typename Widget>
  Widget* Control(const std::string& name) {
    // A missing control is reported by its name. ASSERT cannot be used in a function that returns
    // a value.
    auto* w = window->findChild<Widget*>(QString::fromStdString(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Runs `answer` on the next modal dialog of that kind once it is up.
  // Looked for by a timer, not a loop of its own: another dialog may have
  // to close first, which a waiting loop above its exec() would stop.
  template <typename Dialog>
  void AnswerNext(std::function<void(Dialog*)> answer) {
    // The timer outlives this call, which returns at once. It deletes itself when the dialog is
    // answered or more than 5000 ms have passed; the shared pointer in its slot keeps the deadline
    // until then.
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, answer] {
      if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
        // Stopped before the answer runs, since that may start another event loop in which the
        // timer would fire and answer again.
        poll->stop();
        poll->deleteLater();
        answer(dialog);
      } else if (deadline->elapsed() > 5000) {
        ADD_FAILURE() << "no " << Dialog::staticMetaObject.className() << " came";
        poll->stop();
        poll->deleteLater();
      }
    });
    poll->start(10);
  }
  // Types `text` into the next file dialog's name field; empty keeps the
  // name it suggests, which goes to `suggested`.
  void AnswerFileDialog(const std::string& file, QString* suggested = nullptr) {
    // The file name is captured by value, but suggested is only a pointer: what it points at must
    // live until the dialog has been answered.
    AnswerNext<QFileDialog>([file, suggested](QFileDialog* dialog) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      // Without a completer no list of suggestions can open over the field and take the Return.
      name->setCompleter(nullptr);
      if (suggested) *suggested = name->text();
      if (!file.empty()) name->setText(QString::fromStdString(file));
      QTest::keyClick(name, Qt::Key_Return);
    });
  }
  void Click(const std::string& button) { Control<QAbstractButton>(button)->click(); }
  void ChoosePicture(const std::string& field, const std::string& file) {
    // Armed before the click, which does not return until the dialog is closed.
    AnswerFileDialog(file);
    Click(field + "Choose");
  }
  void PickColour(const std::string& button, QColor colour) {
    AnswerNext<QColorDialog>([colour](QColorDialog* dialog) {
      dialog->setCurrentColor(colour);
      dialog->accept();
    });
    Click(button);
  }
  // Typed over the field's text and taken with Return.
  void Type(const std::string& field, const QString& text) {
    auto* w = Control<QWidget>(field);
    w->setFocus();
    // Emptied first, so that an empty text leaves the field empty and a number is not added to the
    // digits already there.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
  }
  // Chosen from the open list: one choice, however far down.
  void Select(const std::string& field, int index) {
    auto* combo = Control<QComboBox>(field);
    combo->setFocus();
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }, 5000));
    // This only marks the row; Return makes the choice, so the rows in between are not chosen on
    // the way.
    list->setCurrentIndex(combo->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
  }

  // What a control shows, as text.
  QString Shown(const std::string& name) {
    // A control that was not found is null, fails each cast and comes out as a question mark.
    QWidget* w = Control<QWidget>(name);
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* s = qobject_cast<QSpinBox*>(w)) return QString::number(s->value());
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked() ? "on" : "off";
    // Hexadecimal without leading zeros: 0x0000FF00 reads ff00.
    if (auto* b = dynamic_cast<ColourButton*>(w)) return QString::number(b->value(), 16);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return "?";
  }

};

TEST_F(ShowFieldsTest, EachFieldChangesItsOwnValueAndOneUndoRestoresTheShow) {
  const std::string logo = Picture("logo.bmp", "BMP"), banner = Picture("exit.png", "PNG", 2),
                    still = Picture("still.bmp", "BMP", 3), photo = Picture("bg2.jpg", "JPEG", 4);
  // Each row acts on one control and makes the same change by hand in a copy of the show before.
  // Colours are stored with red in the lowest byte: red 10, green 20 and blue 30 in hexadecimal
  // become 0x302010.
  const struct {
    const char* control;
    std::function<void()> act;
    std::function<void(ShowContent&)> expect;  // from the show before
  } cases[] = {
      {"makeAsCombo", [&] { Select("makeAsCombo", 1); },
       [](ShowContent& s) { s.presentation = true; }},
      {"secondsPerItemSpin", [&] { Type("secondsPerItemSpin", "12"); },
       [](ShowContent& s) { s.header.secondsPerItem = 12; }},
      {"displayOrderCombo", [&] { Select("displayOrderCombo", 2); },
       [](ShowContent& s) { s.header.displayOrder = 2; }},
      {"sizeModeCombo", [&] { Select("sizeModeCombo", 5); },
       [](ShowContent& s) { s.header.sizeMode = 5; }},
      {"firstItemIsIntroCheck", [&] { Click("firstItemIsIntroCheck"); },
       [](ShowContent& s) { s.header.firstItemIsIntro = true; }},
      {"backgroundColor2Button",
       [&] { PickColour("backgroundColor2Button", QColor(0x10, 0x20, 0x30)); },
       [](ShowContent& s) { s.header.backgroundColor2 = 0x302010; }},
      {"gradientStyleCombo", [&] { Select("gradientStyleCombo", 7); },
       [](ShowContent& s) { s.header.gradientStyle = 7; }},
      {"repaintBackgroundPerItemCheck", [&] { Click("repaintBackgroundPerItemCheck"); },
       [](ShowContent& s) { s.header.repaintBackgroundPerItem = true; }},
      {"backgroundChoose", [&] { ChoosePicture("background", photo); },
       [&](ShowContent& s) {
         // A picture is two values, the file and its type, and both must change in one step. The
         // chosen .jpg is recorded as .JPG.
         s.background = photo;
         s.header.backgroundExt = ".JPG";
       }},
      {"backgroundNone", [&] { Click("backgroundNone"); },
       [](ShowContent& s) {
         // The type goes with the file, so that no extension is left without a picture.
         s.background.clear();
         s.header.backgroundExt.clear();
       }},
      {"backgroundPictureModeCombo", [&] { Select("backgroundPictureModeCombo", 1); },
       [](ShowContent& s) { s.header.backgroundPictureMode = 1; }},
      {"logoChoose", [&] { ChoosePicture("logo", logo); },
       [&](ShowContent& s) {
         s.logo = logo;
         s.header.logoExt = ".BMP";
       }},
      {"logoPositionCombo", [&] { Select("logoPositionCombo", 4); },
       [](ShowContent& s) { s.header.logoPosition = 4; }},
      {"logoMarginYSpin", [&] { Type("logoMarginYSpin", "-25"); },
       [](ShowContent& s) { s.header.logoMarginY = -25; }},
      {"logoTransparentCheck", [&] { Click("logoTransparentCheck"); },
       [](ShowContent& s) { s.header.logoTransparentColor = 0x00FFFFFF; }},
      {"exitOnKeyboardCheck", [&] { Click("exitOnKeyboardCheck"); },
       [](ShowContent& s) { s.header.exitOnKeyboard = false; }},
      {"startOnDesktopCheck", [&] { Click("startOnDesktopCheck"); },
       [](ShowContent& s) { s.header.startOnDesktop = true; }},
      {"wallpaperKeyEnabledCheck", [&] { Click("wallpaperKeyEnabledCheck"); },
       [](ShowContent& s) { s.header.wallpaperKeyEnabled = true; }},
      {"exitUrlEdit", [&] { Type("exitUrlEdit", "https://x.test/bye"); },
       [](ShowContent& s) { s.strings.all[PackageStrings::ExitUrl] = "https://x.test/bye"; }},
      {"exitBannerChoose", [&] { ChoosePicture("exitBanner", banner); },
       [&](ShowContent& s) {
         s.exitBanner = banner;
         s.header.exitBannerExt = ".PNG";
       }},
      // Package text is Latin-1, not UTF-8.
      {"showTitleEdit",
       [&] {
         auto* title = Control<QLineEdit>("showTitleEdit");
         title->setFocus();
         // The letter is U+00E9 and is stored as the single byte E9; in UTF-8 it would be the two
         // bytes C3 A9.
         title->setText("Caf\u00e9");
         QTest::keyClick(title, Qt::Key_Return);
       },
       [](ShowContent& s) { s.strings.title() = "Caf\xE9"; }},
      {"aboutTextEdit",
       [&] {
         auto* about = Control<QPlainTextEdit>("aboutTextEdit");
         about->setFocus();
         QTest::keyClicks(about, "One");
         // Return starts a new line here and does not take the text. The package holds the break
         // as two characters, so One and Two make eight bytes.
         QTest::keyClick(about, Qt::Key_Return);
         QTest::keyClicks(about, "Two");
         // Taken when left.
         Control<QWidget>("itemList")->setFocus();
       },
       [](ShowContent& s) { s.strings.all[PackageStrings::AboutText] = "One\r\nTwo"; }},
      {"helpKeyUrlEdit", [&] { Type("helpKeyUrlEdit", "mailto:help@x.test"); },
       [](ShowContent& s) { s.strings.all[PackageStrings::HelpKeyUrl] = "mailto:help@x.test"; }},
      {"previewImageChoose", [&] { ChoosePicture("previewImage", still); },
       [&](ShowContent& s) { s.previewImage = still; }},
      {"bannerUrlEdit", [&] { Type("bannerUrlEdit", "http://x.test/"); },
       [](ShowContent& s) { s.strings.all[PackageStrings::BannerUrl] = "http://x.test/"; }},
      {"hideSoundTabCheck", [&] { Click("hideSoundTabCheck"); },
       [](ShowContent& s) { s.header.hideSoundTab = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    // A closed dialog gives the window back its activation, as a window
    // manager would; the focus moves only in the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // A fresh show for each control, so that no case sees the edit of the one before.
    Open(FixtureShow());
    const ShowContent before = Show();
    c.act();
    ShowContent expected = before;
    c.expect(expected);
    // Guards the table: if the fixture already had the value, a control that does nothing would
    // pass.
    ASSERT_NE(expected, before);
    EXPECT_TRUE(Show() == expected);
    ASSERT_TRUE(window->project().CanUndo());
    window->findChild<QAction*>("undoAction")->trigger();
    EXPECT_TRUE(Show() == before);
    // A control that made two steps of one edit would still have something to undo here.
    EXPECT_FALSE(window->project().CanUndo()) << "one step";
  }
}

TEST_F(ShowFieldsTest, AProjectWithEveryFieldSetShowsItInTheControls) {
  ShowContent show = FixtureShow();
  // A reference into the show, so everything set through it must be in place before Open writes
  // the show out.
  PackageHeader& h = show.header;
  h.secondsPerItem = 17;
  h.displayOrder = 1;
  h.firstItemIsIntro = true;
  h.sizeMode = 3;
  h.backgroundColor = 0x00112233;
  h.backgroundColor2 = 0x00445566;
  h.gradientStyle = 8;
  h.randomColors = h.randomGradient = h.repaintBackgroundPerItem = h.useDesktopBackground = true;
  h.backgroundPictureMode = 9;  // any value past 1 centres
  show.logo = Picture("logo.png", "PNG", 5);
  h.logoExt = ".PNG";
  h.logoPosition = 5;
  h.logoMarginX = 12;
  h.logoMarginY = -3;
  h.logoTransparentColor = 0x0000FF00;
  h.exitOnMouseMove = h.exitOnMouseButton = false;
  h.startOnDesktop = h.disableDualMonitor = h.wallpaperKeyEnabled = true;
  h.hideGeneralTab = h.hideBehaviorTab = true;
  show.exitBanner = Picture("exit.bmp", "BMP", 6);
  h.exitBannerExt = ".BMP";
  show.configBanner = Picture("banner.png", "PNG", 7);
  show.previewImage = Picture("still.bmp", "BMP", 8);
  show.presentation = true;
  auto& s = show.strings.all;
  s[PackageStrings::Title] = "R\xE9sum\xE9";
  // Stored with carriage return and line feed, but shown with the line feed alone.
  s[PackageStrings::AboutText] = "First\r\nSecond";
  s[PackageStrings::WebsiteUrl] = "www.x.test";
  s[PackageStrings::HelpKeyUrl] = "https://x.test/help";
  s[PackageStrings::ExitUrl] = "https://x.test/exit";
  s[PackageStrings::BannerUrl] = "https://x.test/banner";
  s[PackageStrings::ExitBannerUrl] = "https://x.test/exit-banner";
  Open(show);

  // Combo texts are spelled out, not looked up by index, so entries that changed places would
  // fail: gradient style 8 must read as the text given here.
  const struct {
    const char* control;
    QString shown;
  } expected[] = {
      {"makeAsCombo", "Presentation (NAME.exe): starts at once, only Esc ends it"},
      {"secondsPerItemSpin", "17"},
      {"displayOrderCombo", "Random"},
      {"firstItemIsIntroCheck", "on"},
      {"sizeModeCombo", "Natural size, random position"},
      {"backgroundColorButton", "112233"},
      {"backgroundColor2Button", "445566"},
      {"gradientStyleCombo", "From two opposite corners to the other diagonal"},
      {"randomColorsCheck", "on"},
      {"randomGradientCheck", "on"},
      {"repaintBackgroundPerItemCheck", "on"},
      {"useDesktopBackgroundCheck", "on"},
      {"backgroundFile", "bg.png"},
      {"backgroundPictureModeCombo", "Centre"},
      {"logoFile", "logo.png"},
      {"logoPositionCombo", "Bottom centre"},
      {"logoMarginXSpin", "12"},
      {"logoMarginYSpin", "-3"},
      {"logoTransparentCheck", "on"},
      {"logoTransparentColorButton", "ff00"},
      {"startOnDesktopCheck", "on"},
      {"exitOnMouseMoveCheck", "off"},
      {"exitOnMouseButtonCheck", "off"},
      {"exitOnKeyboardCheck", "on"},
      {"exitOnEscapeCheck", "on"},
      {"disableDualMonitorCheck", "on"},
      {"wallpaperKeyEnabledCheck", "on"},
      {"exitUrlEdit", "https://x.test/exit"},
      {"exitBannerFile", "exit.bmp"},
      {"exitBannerUrlEdit", "https://x.test/exit-banner"},
      {"showTitleEdit", "R\u00e9sum\u00e9"},
      {"titleEdit", "R\u00e9sum\u00e9"},
      {"aboutTextEdit", "First\nSecond"},
      {"websiteUrlEdit", "www.x.test"},
      {"helpKeyUrlEdit", "https://x.test/help"},
      {"configBannerFile", "banner.png"},
      {"bannerUrlEdit", "https://x.test/banner"},
      {"previewImageFile", "still.bmp"},
      {"hideGeneralTabCheck", "on"},
      {"hidePositionTabCheck", "off"},
      {"hideBehaviorTabCheck", "on"},
  };
  for (const auto& e : expected) EXPECT_EQ(Shown(e.control), e.shown) << e.control;
  // A presentation ends only with Esc: its exit conditions are not offered.
  EXPECT_FALSE(Control<QCheckBox>("exitOnKeyboardCheck")->isEnabled());
  // isHidden looks at the label's own state; isVisible would also depend on the page and the
  // window around it.
  EXPECT_FALSE(Control<QLabel>("presentationExitNote")->isHidden());

  // And a new project shows the new show's values again, not these.
  window->findChild<QAction*>("newAction")->trigger();
  // These had other values in the show above, so they tell whether the controls were filled anew.
  EXPECT_EQ(Shown("showTitleEdit"), "New Show");
  EXPECT_EQ(Shown("logoFile"), "(none)");
  EXPECT_EQ(Shown("logoTransparentCheck"), "off");
  EXPECT_TRUE(Control<QCheckBox>("exitOnKeyboardCheck")->isEnabled());
}

TEST_F(ShowFieldsTest, BothTitleFieldsEditTheSameTitle) {
  Open(FixtureShow());
  Type("titleEdit", "Top");
  EXPECT_EQ(Show().strings.title(), "Top");
  // The other field has to follow without an edit of its own; the lines below try the opposite
  // direction.
  EXPECT_EQ(Shown("showTitleEdit"), "Top");
  Type("showTitleEdit", "Page");
  EXPECT_EQ(Shown("titleEdit"), "Page");
}

// The player opens only http, https and mailto addresses; another is
// stored, with a warning beside it.
TEST_F(ShowFieldsTest, AnAddressThePlayerWillNotOpenIsWarnedOfAndKept) {
  Open(FixtureShow());
  // A field keeps its text from row to row, so the https address after two warned ones also shows
  // that a warning goes away. MAILTO in capitals passes, as the case of a scheme does not matter.
  // An empty address gives no warning.
  const struct {
    const char* field;
    PackageStrings::Index string;
    const char* address;
    bool warned;
  } cases[] = {
      {"exitUrlEdit", PackageStrings::ExitUrl, "ftp://x.test/file", true},
      {"exitUrlEdit", PackageStrings::ExitUrl, "www.x.test", true},
      {"exitUrlEdit", PackageStrings::ExitUrl, "https://x.test/", false},
      {"exitBannerUrlEdit", PackageStrings::ExitBannerUrl, "file:///etc/hosts", true},
      {"helpKeyUrlEdit", PackageStrings::HelpKeyUrl, "MAILTO:help@x.test", false},
      {"bannerUrlEdit", PackageStrings::BannerUrl, "javascript:alert(1)", true},
      // The web site button gives an address without a scheme http.
      {"websiteUrlEdit", PackageStrings::WebsiteUrl, "www.x.test", false},
      {"websiteUrlEdit", PackageStrings::WebsiteUrl, "ftp://x.test", true},
      {"exitUrlEdit", PackageStrings::ExitUrl, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.address);
    Type(c.field, c.address);
    EXPECT_EQ(Show().strings.all[c.string], c.address);
    auto* warning = Control<QLabel>(std::string(c.field) + "Warning");
    EXPECT_EQ(!warning->isHidden(), c.warned);
  }
  // A project that comes with one shows the warning at once.
  ShowContent show = FixtureShow();
  show.strings.all[PackageStrings::ExitUrl] = "gopher://x.test";
  // Nothing is typed here: the warning has to come from filling the control.
  Open(show);
  EXPECT_FALSE(Control<QLabel>("exitUrlEditWarning")->isHidden());
}

TEST_F(ShowFieldsTest, APictureThePlayerCannotShowIsRefusedWithWhyAndNothingChanges) {
  Open(FixtureShow());
  const std::string damaged = dir.File("damaged.png");
  // A complete PNG signature with only four zeros after it: known as a PNG by its start, but with
  // nothing to decode.
  WriteFileBytes(damaged, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0});
  const std::string video = dir.File("clip.avi");
  WriteFileBytes(video, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '});
  const std::string metafile = dir.File("drawing.wmf");
  WriteFileBytes(metafile, Bytes{0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0});
  const struct {
    const char* field;
    std::string file;
    QString message;
  } cases[] = {
      {"logo", damaged, "damaged.png is a damaged picture: it does not decode."},
      {"background", video, "clip.avi is not a picture."},
      {"previewImage", metafile,
       "drawing.wmf is a metafile, which the preview window does not show."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const ShowContent before = Show();
    QString message;
    // Two answers now wait at once: this one for the message box and the one ChoosePicture arms
    // for the file dialog. Each looks for its own kind, so this one lets the file dialog pass and
    // takes the box that follows.
    AnswerNext<QMessageBox>([&message](QMessageBox* box) {
      message = box->text();
      box->accept();
    });
    ChoosePicture(c.field, c.file);
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(Show() == before);
    EXPECT_FALSE(window->project().CanUndo());
  }
}

// A package string holds 65 535 characters; a longer about text is cut
// there, with a warning, at once.
TEST_F(ShowFieldsTest, AnAboutTextTooLongForThePackageIsCutWithAWarning) {
  Open(FixtureShow());
  auto* about = Control<QPlainTextEdit>("aboutTextEdit");
  about->setFocus();
  // The line break becomes two characters in the package: 40000 + 2 + 40000 is 80002, cut to
  // 65535, which leaves 25533 of the b's.
  about->insertPlainText(QString(40000, 'a') + "\n" + QString(40000, 'b'));
  QString message;
  // Armed before the focus moves, as leaving the field is what takes the text and brings the box.
  AnswerNext<QMessageBox>([&message](QMessageBox* box) {
    message = box->text();
    box->accept();
  });
  Control<QWidget>("itemList")->setFocus();
  ASSERT_TRUE(WaitFor([&] { return !message.isEmpty(); }, 5000));
  EXPECT_TRUE(message.contains("65535")) << message.toStdString();
  const std::string& stored = Show().strings.aboutText();
  ASSERT_EQ(stored.size(), 65535u);
  // Counted from 0, characters 39998 and 39999 are the last a's, 40000 and 40001 the break, and
  // then the b's begin, so the text was cut at its end alone.
  EXPECT_EQ(stored.substr(39998, 6), "aa\r\nbb");
  EXPECT_EQ(stored.back(), 'b');
}

TEST_F(ShowFieldsTest, TheLastWayToEndTheShowCannotBeTurnedOff) {
  Open(FixtureShow());
  for (const char* check :
       {"exitOnMouseMoveCheck", "exitOnMouseButtonCheck", "exitOnKeyboardCheck"})
    Click(check);
  // With three of the four off, Esc still ends the show, so there is no note yet.
  EXPECT_TRUE(Control<QLabel>("exitNote")->text().isEmpty());
  // The click on the last one is turned back: the project and the box both stay on, and the note
  // gets a text.
  Click("exitOnEscapeCheck");
  EXPECT_TRUE(Show().header.exitOnEscape);
  EXPECT_EQ(Shown("exitOnEscapeCheck"), "on");
  EXPECT_FALSE(Control<QLabel>("exitNote")->text().isEmpty());
  // With a second way on again the note is emptied.
  Click("exitOnKeyboardCheck");
  EXPECT_TRUE(Show().header.exitOnKeyboard);
  EXPECT_TRUE(Control<QLabel>("exitNote")->text().isEmpty());
}

// A presentation is the same package under a name that ends in .exe.
TEST_F(ShowFieldsTest, APresentationIsMadeAsNameExeWithTheScreensaversPackage) {
  Open(FixtureShow());
  QString suggested;
  // The empty name accepts what the dialog suggests, and the suggestion is copied out before
  // Return is sent.
  AnswerFileDialog({}, &suggested);
  window->findChild<QAction*>("makeAction")->trigger();
  // The build can run on after trigger returns, so the file is looked for only when it is over.
  ASSERT_TRUE(WaitFor([&] { return !window->Building(); }));
  EXPECT_EQ(suggested, "Fixture.scr");
  ASSERT_TRUE(fs::exists(dir.File("Fixture.scr")));

  Select("makeAsCombo", 1);
  auto* make = window->findChild<QAction*>("makeAction");
  EXPECT_EQ(make->text(), "&Make Presentation...");
  AnswerFileDialog({}, &suggested);
  make->trigger();
  ASSERT_TRUE(WaitFor([&] { return !window->Building(); }));
  EXPECT_EQ(suggested, "Fixture.exe");
  ASSERT_TRUE(fs::exists(dir.File("Fixture.exe")));
  // Compared byte for byte: the name alone, not the content, tells the presentation from the
  // screensaver.
  EXPECT_EQ(ReadFileBytes(dir.File("Fixture.exe")), ReadFileBytes(dir.File("Fixture.scr")));

  // Saved and opened again, it is still a presentation.
  window->findChild<QAction*>("saveAction")->trigger();
  // A second window knows only what the saved file says, so the setting must have been written
  // there.
  BuilderWindow again(player);
  ASSERT_TRUE(again.OpenFile(QString::fromStdString(dir.File("Fixture.json"))));
  EXPECT_TRUE(again.project().show().presentation);
  EXPECT_EQ(again.findChild<QComboBox*>("makeAsCombo")->currentIndex(), 1);
  EXPECT_EQ(again.findChild<QAction*>("makeAction")->text(), "&Make Presentation...");
}

// F5 played by a stand-in for the screensaver that logs its arguments.
TEST_F(ShowFieldsTest, PlayFullScreenRunsAPresentationUnderAnExeName) {
  // The script adds its arguments as one line to a log beside itself, named after its own path
  // with .log at the end.
  const std::string standIn = dir.File("stand-in.sh");
  std::ofstream(standIn) << "#!/bin/sh\n"
                            "echo \"$@\" >> \"$0.log\"\n";
  fs::permissions(standIn, fs::perms::owner_all);
  qputenv("SAVER_BUILDER_PREVIEW_PROGRAM", QByteArray::fromStdString(standIn));
  // The whole process's: put back however the test ends.
  struct Unset {
    // A destructor also runs when an ASSERT returns early, which would skip a plain call at the
    // end of the test.
    ~Unset() { qunsetenv("SAVER_BUILDER_PREVIEW_PROGRAM"); }
  } unset;
  struct Case {
    bool presentation;
    std::string ending;  // of the line the stand-in logs
  };
  for (const Case& c : {Case{false, ".scr /s"}, Case{true, "/Fixture.exe"}}) {
    SCOPED_TRACE(c.ending);
    // The line left by the case before would otherwise be read as this one's.
    fs::remove(standIn + ".log");
    ShowContent show = FixtureShow();
    show.presentation = c.presentation;
    Open(show);
    window->findChild<QAction*>("playAction")->trigger();
    std::string play;
    ASSERT_TRUE(WaitFor([&] {
      std::ifstream log(standIn + ".log");
      // Calls that end in --mute are passed over, and of the other lines the last one counts.
      for (std::string line; std::getline(log, line);)
        if (!line.ends_with("--mute")) play = line;
      return !play.empty();
    }));
    // The endings differ in more than the name: the screensaver is followed by /s, the
    // presentation by nothing.
    EXPECT_TRUE(play.ends_with(c.ending)) << play;
    Package package;
    // The path ends at the first space. Where there is none, find gives npos and substr takes the
    // whole line, as for the presentation.
    ASSERT_TRUE(ReadPackageFile(play.substr(0, play.find(' ')), package, true).ok()) << play;
    EXPECT_EQ(package.items.size(), 1u);
  }
}

}  // namespace
}  // namespace saver
