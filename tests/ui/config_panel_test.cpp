// The configuration panel through the main window under the offscreen
// platform: packages made with the writer, stored values in the fake store,
// widgets driven with QTest, the preview timer fired by hand.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QTest>

#include <atomic>
#include <map>
#include <tuple>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "ui/about_window.h"
#include "ui/exit_banner.h"
#include "ui/playlist_window.h"
#include "ui/program_icon.h"
#include "support/wait_for.h"
#include "support/window_access.h"

namespace saver {
namespace {

using test::PngBytes;

// The package most tests start from: three pictures, two melodies and all options on. Tests change
// the returned copy before they pass it to Open.
PackageContent Show() {
  PackageContent c;
  // The title also names the settings key that Stored() reads, so a test that changes it can no
  // longer use Stored() to see what was saved.
  c.strings.title() = "Panel";
  c.strings.all[PackageStrings::WebsiteUrl] = "www.example.com";
  c.header.secondsPerItem = 5;
  c.header.effectSpeed = 4;
  c.header.loopMusic = true;
  c.header.allowCustomPlaylist = true;
  c.header.exitOnMouseMove = c.header.exitOnMouseButton = c.header.exitOnKeyboard =
      c.header.exitOnEscape = true;
  for (QColor colour : {Qt::red, Qt::green, Qt::blue}) {
    PackageContent::Item it;
    it.record.extension = ".PNG";
    QImage pic(8, 8, QImage::Format_RGB32);
    pic.fill(colour);
    it.data = {PngBytes(pic), false};
    c.items.push_back(it);
  }
  // Two melodies are the least for which the shuffle and play-one boxes are shown without an own
  // playlist; the case with one melody sees them hidden.
  for (int i = 0; i < 2; ++i) {
    PackageContent::Melody m;
    m.record.extension = ".WAV";
    m.data = {Bytes(16, 0), false};
    c.melodies.push_back(m);
  }
  return c;
}

using Values = FakeSettingsStore::Values;

}  // namespace

// Stands outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup
// when a comparison fails. The effect codes go through PrintToString because they are mostly
// unprintable bytes, and the four exits print as one run, such as 0101.
void PrintTo(const StoredSettings& s, std::ostream* os) {
  *os << "{seconds " << s.seconds << ", stretch " << s.stretch << ", order " << s.displayOrder
      << ", desktop " << s.desktopStart << ", loop " << s.loop << ", mute " << s.mute
      << ", shuffle " << s.shuffleMelody << ", effect " << ::testing::PrintToString(s.effect)
      << ", speed " << s.effectSpeed << ", one " << s.playOneRandom << ", exits " << s.exitMouseMove
      << s.exitMouseButton << s.exitKeyboard << s.exitEsc << ", own " << s.useCustomPlaylist
      << ", single " << s.disableTwoMonitors << ", motion " << s.motion << "}";
}

namespace {

// Each test gets its own temporary directory and fake platform, while windows opened within one
// test share both. That is how a test closes a panel and then opens another one on the values just
// saved.
class ConfigPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is made.
    test::GuiApp();
    // Two monitors side by side, since the dual monitor group is hidden when there is only one.
    fake.desktop->monitors = {QRect(0, 0, 640, 480), QRect(640, 0, 640, 480)};
  }
  // Writes the package to the same file each time and builds a new window on it, so the settings
  // store is all that carries over between two calls. The caller owns the window and must let it
  // go before the fixture ends, as it works on the fixture's fakes.
  std::unique_ptr<TSSWindow> Open(const PackageContent& c, QStringList args = {"/c"}) {
    const std::string path = dir.File("show.scr");
    test::WritePackagedFile(path, c);
    auto w = std::make_unique<TSSWindow>(fake.Bundle(), QString::fromStdString(path), args);
    w->FormCreate();
    // With "/s" the window is a full-screen show; the test examines its state without showing it.
    if (!Peek(*w).flags.FullScreenMode) w->show();
    return w;
  }
  Values& Stored() { return fake.settings->Key("Panel"); }
  // Throws, and so fails the test, when the value was never stored or was stored as text.
  int32_t StoredInt(const std::string& name) { return std::get<int32_t>(Stored().at(name)); }

  test::TempDir dir;
  FakePlatform fake;
};

// The page that holds the button must be current, or the button is not visible and no click is
// sent. The assertion returns from this helper only, so the calling test goes on after the
// failure.
void Click(QAbstractButton* b) {
  ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
  // Check boxes and radio buttons answer on their box and text only.
  const bool boxed = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
  // Six pixels from the left hits the indicator; in a wide check box with a short caption the
  // centre would lie beyond the text and the click would be ignored.
  QTest::mouseClick(b, Qt::LeftButton, {}, boxed ? QPoint(6, b->height() / 2) : b->rect().center());
}

void ShowTab(TConfigPanel& p, QWidget* tab) { p.PageControl->setCurrentWidget(tab); }

// The index counts rows from 0 while effect codes start at 1, so row 4 plays effect 5.
void ClickEffect(TConfigPanel& p, int index) {
  ShowTab(p, p.tsEffects);
  QListWidgetItem* item = p.lbEffects->item(index);
  // A row scrolled out of view has a rectangle outside the viewport, where a click would miss it.
  p.lbEffects->scrollToItem(item);
  QTest::mouseClick(p.lbEffects->viewport(), Qt::LeftButton, {},
                    p.lbEffects->visualItemRect(item).center());
}

// What the panel shows for the opening cases; -1 where a case does not care.
struct Opening {
  const char* name;
  // Runs before the window is opened, because the package, the stored values and the monitors are
  // read at that time.
  std::function<void(PackageContent&, Values&, FakeDesktop&)> setUp;
  std::function<void(TConfigPanel&)> check;
  int32_t savedStretch = -1;
  int32_t savedOrder = -1;
};

TEST_F(ConfigPanel, OpensAsThePackageAndTheStoredValuesSay) {
  // Builds a case for one stretch code, with pointers to members naming the size button and the
  // position button expected to be checked. The codes pair up: 2 and 3 keep the size, 4 and 5 only
  // shrink big pictures, and the odd one of each pair means a random position. Code 7 is unknown,
  // opens like 0 and is saved as 0.
  auto stretch = [](int32_t code, QRadioButton* TConfigPanel::*size,
                    QRadioButton* TConfigPanel::*pos, bool positionEnabled) {
    return Opening{"stretch",
                   [code](PackageContent&, Values& v, FakeDesktop&) { v["Stretch"] = code; },
                   [=](TConfigPanel& p) {
                     EXPECT_TRUE((p.*size)->isChecked()) << "code " << code;
                     EXPECT_TRUE((p.*pos)->isChecked()) << "code " << code;
                     EXPECT_EQ(p.gbPosition->isEnabled(), positionEnabled) << "code " << code;
                     EXPECT_EQ(p.rbPosRandom->isEnabled(), positionEnabled) << "code " << code;
                   },
                   code == 7 ? 0 : code};
  };
  using P = TConfigPanel;
  const std::vector<Opening> cases = {
      stretch(0, &P::rbSizeResize, &P::rbPosCenter, false),
      stretch(1, &P::rbSizeStretch, &P::rbPosCenter, false),
      stretch(2, &P::rbSizeNone, &P::rbPosCenter, true),
      stretch(3, &P::rbSizeNone, &P::rbPosRandom, true),
      stretch(4, &P::rbSizeResizeBig, &P::rbPosCenter, true),
      stretch(5, &P::rbSizeResizeBig, &P::rbPosRandom, true),
      stretch(7, &P::rbSizeResize, &P::rbPosCenter, false),
      {"all exits stored off",
       [](PackageContent&, Values& v, FakeDesktop&) {
         // The panel does not let the last exit be switched off. Loading the four zeros meets the
         // same rule as the clicks in GroupHandlersFollowTheClicks.
         for (const char* n : {"ExitMouseMove", "ExitMouseButton", "ExitKeyboard", "ExitESC"})
           v[n] = 0;
       },
       [](P& p) {
         EXPECT_FALSE(p.cbExitMouseMove->isChecked() || p.cbExitMouseButton->isChecked() ||
                      p.cbExitKeyboard->isChecked());
         EXPECT_TRUE(p.cbExitEscape->isChecked()) << "loaded last, so it stays on";
       }},
      {"damaged effect string and seconds out of range",
       [](PackageContent&, Values& v, FakeDesktop&) {
         // The length is passed because the text starts with a zero byte, at which a plain C
         // string would end. The 5 is given twice and must come back once.
         v["Effect"] = std::string("\x00\x79\x05\x05", 4);
         v["Seconds"] = 99;
       },
       [](P& p) {
         EXPECT_EQ(p.ControlSettings().effect, "\x05") << "codes 0 and 121 check nothing";
         EXPECT_EQ(p.edSeconds->value(), 60);
       }},
      {"display order 9", [](PackageContent&, Values& v, FakeDesktop&) { v["DisplayOrder"] = 9; },
       [](P& p) { EXPECT_TRUE(p.rbSequential->isChecked()); }, -1, 0},
      {"display order 2", [](PackageContent&, Values& v, FakeDesktop&) { v["DisplayOrder"] = 2; },
       [](P& p) { EXPECT_TRUE(p.rbMixed->isChecked()); }, -1, 2},
      {"no melodies", [](PackageContent& c, Values&, FakeDesktop&) { c.melodies.clear(); },
       [](P& p) {
         EXPECT_TRUE(p.rbPlayMyOwn->isChecked());
         EXPECT_FALSE(p.rbPlayBuiltIn->isEnabled());
       }},
      {"one melody without own playlist",
       [](PackageContent& c, Values&, FakeDesktop&) {
         c.melodies.resize(1);
         c.header.allowCustomPlaylist = false;
       },
       [](P& p) {
         // isVisible is false for any widget on a page that is not current, so the tab has to be
         // shown before visibility is read.
         ShowTab(p, p.tsSound);
         std::vector<std::string> shown;
         for (QWidget* w : p.gbPlaylist->findChildren<QWidget*>())
           if (w->isVisible()) shown.push_back(w->objectName().toStdString());
         EXPECT_EQ(shown, std::vector<std::string>{"cbLoop"});
         EXPECT_EQ(p.gbPlaylist->height(), 111);
         EXPECT_EQ(p.cbLoop->y(), 111 - 75) << "anchored to the bottom edge";
       }},
      {"two melodies without own playlist",
       [](PackageContent& c, Values&, FakeDesktop&) { c.header.allowCustomPlaylist = false; },
       [](P& p) {
         ShowTab(p, p.tsSound);
         EXPECT_EQ(p.gbPlaylist->height(), 95);
         EXPECT_FALSE(p.btnPlaylistEditor->isVisible() || p.rbPlayMyOwn->isVisible());
         EXPECT_TRUE(p.cbShuffle->isVisible() && p.cbPlayOneRandom->isVisible());
       }},
      {"single monitor",
       [](PackageContent&, Values& v, FakeDesktop& d) {
         d.monitors.resize(1);
         v["DisableTwoMonitors"] = 1;
       },
       [](P& p) {
         // The group is hidden on a single monitor, but its box still loads the stored 1.
         ShowTab(p, p.tsBehavior);
         EXPECT_FALSE(p.gbDualMonitor->isVisible());
         EXPECT_TRUE(p.cbDisableDualMonitor->isChecked());
       }},
      {"empty website",
       [](PackageContent& c, Values&, FakeDesktop&) {
         c.strings.all[PackageStrings::WebsiteUrl].clear();
       },
       [](P& p) {
         EXPECT_FALSE(p.btnWebsite->isVisible());
         EXPECT_TRUE(p.btnAbout->isVisible());
       }},
      {"all tabs hidden",
       [](PackageContent& c, Values&, FakeDesktop&) {
         c.header.hideGeneralTab = c.header.hidePositionTab = c.header.hideEffectsTab =
             c.header.hideSoundTab = c.header.hideBehaviorTab = true;
       },
       [](P& p) {
         for (int i = 0; i < p.PageControl->count(); ++i) {
           EXPECT_FALSE(p.PageControl->isTabVisible(i)) << i;
           // The page is checked as well as its tab, since a tab widget could hide a tab and go on
           // showing the page that was current.
           EXPECT_FALSE(p.PageControl->widget(i)->isVisible()) << i;
         }
         EXPECT_TRUE(p.btnClose->isVisible());
       }},
      {"no banner", [](PackageContent&, Values&, FakeDesktop&) {},
       [](P& p) {
         // 297 pixels high, which is 69 less than in the two banner cases below; there the
         // controls start at y = 69 instead of 0.
         EXPECT_EQ(p.size(), QSize(513, 381 - 69 - 15));
         EXPECT_EQ(p.window()->size(), p.size());
         EXPECT_FALSE(p.BannerPlaceHolderPanel->isVisible());
         EXPECT_EQ(p.ConfigControlsPanel->pos(), QPoint(0, 0)) << "the tabs move up";
         EXPECT_FALSE(p.Link->isVisible());
         EXPECT_TRUE(p.btnClose->geometry().bottom() < p.height() - p.ConfigControlsPanel->y());
       }},
      {"banner with an address",
       [](PackageContent& c, Values&, FakeDesktop&) {
         // One plain colour, so that a single pixel read back from the label shows that the
         // picture was decoded and placed.
         QImage banner(470, 62, QImage::Format_RGB32);
         banner.fill(Qt::blue);
         c.configBanner = PngBytes(banner);
         c.strings.all[PackageStrings::BannerUrl] = "https://example.com/b";
       },
       [](P& p) {
         EXPECT_EQ(p.size(), QSize(513, 381 - 15));
         EXPECT_TRUE(p.BannerPlaceHolderPanel->isVisible());
         EXPECT_EQ(p.ConfigControlsPanel->pos(), QPoint(0, 69));
         EXPECT_EQ(p.imgBanner->cursor().shape(), Qt::PointingHandCursor);
         EXPECT_EQ(p.imgBanner->pixmap().toImage().pixel(10, 10), qRgb(0, 0, 255));
       }},
      {"banner without an address, not a picture",
       [](PackageContent& c, Values&, FakeDesktop&) { c.configBanner = Bytes(40, 7); },
       [](P& p) {
         // These bytes do not decode, yet the room for the banner is kept: the panel is as high as
         // with a real picture, and only the pixmap is empty.
         EXPECT_EQ(p.size(), QSize(513, 381 - 15));
         EXPECT_EQ(p.imgBanner->cursor().shape(), Qt::ArrowCursor);
         EXPECT_TRUE(p.imgBanner->pixmap().isNull());
       }},
  };
  for (const Opening& oc : cases) {
    SCOPED_TRACE(oc.name);
    // Closing the window saves its values, so without a new platform each case would open on the
    // settings of the one before. The monitors are set again because SetUp runs only once per
    // test.
    fake = FakePlatform();
    fake.desktop->monitors = {QRect(0, 0, 640, 480), QRect(640, 0, 640, 480)};
    PackageContent c = Show();
    oc.setUp(c, Stored(), *fake.desktop);
    auto w = Open(c);
    ASSERT_FALSE(w->Terminated());
    // With the general tab hidden there is no fixed expectation of which page is current.
    if (!c.header.hideGeneralTab) {
      EXPECT_EQ(Controls(*w).CfgBox->PageControl->currentWidget(), Controls(*w).CfgBox->tsGeneral);
    }
    oc.check(*Controls(*w).CfgBox);
    // Cleared just before closing, so that the count below holds only what closing writes.
    fake.settings->log.clear();
    w->close();
    // One entry for each field of StoredSettings, the four exits counted singly.
    EXPECT_EQ(fake.settings->log.size(), 17u) << "closing saves every value";
    if (oc.savedStretch >= 0) {
      EXPECT_EQ(StoredInt("Stretch"), oc.savedStretch);
    }
    if (oc.savedOrder >= 0) {
      EXPECT_EQ(StoredInt("DisplayOrder"), oc.savedOrder);
    }
  }
}

TEST_F(ConfigPanel, GroupHandlersFollowTheClicks) {
  auto w = Open(Show());
  TConfigPanel& p = *Controls(*w).CfgBox;
  ShowTab(p, p.tsBehavior);
  // Clearing all four: the last one clicked stays on.
  Click(p.cbExitMouseMove);
  // Three boxes can be cleared in turn. The click on the fourth is refused, whichever box it is.
  Click(p.cbExitEscape);
  Click(p.cbExitKeyboard);
  Click(p.cbExitMouseButton);
  EXPECT_TRUE(p.cbExitMouseButton->isChecked());
  EXPECT_FALSE(p.cbExitMouseMove->isChecked() || p.cbExitKeyboard->isChecked() ||
               p.cbExitEscape->isChecked());
  // A random position counts only while the size is kept or only shrunk.
  ShowTab(p, p.tsPosition);
  EXPECT_FALSE(p.gbPosition->isEnabled());
  Click(p.rbSizeNone);
  EXPECT_TRUE(p.gbPosition->isEnabled());
  Click(p.rbPosRandom);
  // Size kept gives 2, and the random position adds 1.
  EXPECT_EQ(p.ControlSettings().stretch, 3);
  Click(p.rbSizeResize);
  // Random stays out of the result once the size is fitted again: the value saved below is 0, not
  // 3.
  EXPECT_FALSE(p.gbPosition->isEnabled());
  ShowTab(p, p.tsGeneral);
  Click(p.rbRandom);
  // The group's Tag follows the button chosen; random order is 1.
  EXPECT_EQ(p.gbOrder->Tag, 1);
  w->close();
  EXPECT_EQ(StoredInt("Stretch"), 0);
  EXPECT_EQ(StoredInt("ExitMouseButton"), 1);
  EXPECT_EQ(StoredInt("ExitESC"), 0);

  // A second window on the same store; what it shows can only come from the values written by the
  // close above.
  auto again = Open(Show());
  EXPECT_TRUE(Controls(*again).CfgBox->rbSizeResize->isChecked());
  EXPECT_FALSE(Controls(*again).CfgBox->gbPosition->isEnabled());
  EXPECT_TRUE(Controls(*again).CfgBox->rbRandom->isChecked());
}

TEST_F(ConfigPanel, EveryChangeSurvivesReopeningAndTheShowReadsIt) {
  auto w = Open(Show());
  TConfigPanel& p = *Controls(*w).CfgBox;
  // Selects the old number so that the typed digits replace it instead of being added to it.
  p.edSeconds->selectAll();
  QTest::keyClicks(p.edSeconds, "12");
  Click(p.rbMixed);
  Click(p.cbDesktop);
  ShowTab(p, p.tsPosition);
  Click(p.rbSizeResizeBig);
  Click(p.rbPosRandom);
  ShowTab(p, p.tsEffects);
  // Starts from an empty selection, so the effect string holds just the two codes checked below.
  Click(p.btnSelectNone);
  // Rows 114 and 2 are codes 115 (0x73) and 3. They are checked in falling order, but the string
  // lists them in list order, "\x03\x73".
  for (int index : {114, 2}) {  // Crossfade, then the third
    ClickEffect(p, index);
    // The click only makes the row current; Space sets its check mark.
    QTest::keyClick(p.lbEffects, Qt::Key_Space);
  }
  // End moves the slider from the package's 4 to its maximum, 10.
  QTest::keyClick(p.tbEffectSpeed, Qt::Key_End);
  QTest::keyClick(p.cmbMotion, Qt::Key_Down);  // "Always reduce"
  ShowTab(p, p.tsSound);
  Click(p.cbMute);
  Click(p.rbPlayMyOwn);
  Click(p.cbLoop);
  Click(p.cbShuffle);
  Click(p.cbPlayOneRandom);
  ShowTab(p, p.tsBehavior);
  Click(p.cbExitMouseMove);
  Click(p.cbExitKeyboard);
  Click(p.cbDisableDualMonitor);
  // Listed in field order. The clicks toggle, so loop, which the package turns on, ends false, and
  // of the exits the mouse button and Esc remain. Stretch 5 is the shrinking size with a random
  // position.
  const StoredSettings expected{
      12,   5,     2,    true,  false, true, true, std::string("\x03\x73"), 10,
      true, false, true, false, true,  true, true, kMotionAlwaysReduce};
  EXPECT_EQ(p.ControlSettings(), expected);
  w->close();

  auto again = Open(Show());
  EXPECT_EQ(Controls(*again).CfgBox->ControlSettings(), expected);
  // The single stretch code 5 has to be split into two button choices again when it is loaded.
  EXPECT_TRUE(Controls(*again).CfgBox->rbSizeResizeBig->isChecked() &&
              Controls(*again).CfgBox->rbPosRandom->isChecked());
  EXPECT_TRUE(Controls(*again).CfgBox->lbEffects->item(114)->checkState() == Qt::Checked);
  again->close();

  // Forgets the writes of the two panels, so that the last check sees only those of the show.
  fake.settings->log.clear();
  auto show = Open(Show(), {"/s"});
  ASSERT_TRUE(Peek(*show).flags.FullScreenMode);
  const PackageHeader& h = Peek(*show).package.header;
  StoredSettings read = expected;
  read.desktopStart = false;  // the show uses it up when it starts from the desktop
  // Puts the settings together again from the places where the running show keeps them, partly its
  // package header and partly its state, and compares them as one value.
  EXPECT_EQ(StoredSettingsFrom(h, Peek(*show).state.effects, Peek(*show).state.useCustomPlaylist,
                               Peek(*show).state.motion),
            read);
  EXPECT_TRUE(Peek(*show).state.reduceMotion) << "always reduce, whatever the desktop says";
  show->close();
  EXPECT_TRUE(fake.settings->log.empty()) << "a show writes nothing";
}

TEST_F(ConfigPanel, EveryWayOfClosingSavesButEscCancels) {
  // Each entry holds a name, the action and the number of values it must write: all 17 or none.
  // Return and Esc are also sent to the seconds box and the lists, which handle keys themselves
  // and could swallow them.
  const std::vector<std::tuple<const char*, std::function<void(TSSWindow&)>, size_t>> ways = {
      {"button", [](TSSWindow& w) { Click(Controls(w).CfgBox->btnClose); }, 17},
      {"Enter",
       [](TSSWindow& w) { QTest::keyClick(Controls(w).CfgBox->cbDesktop, Qt::Key_Return); }, 17},
      {"Enter in the motion list",
       [](TSSWindow& w) { QTest::keyClick(Controls(w).CfgBox->cmbMotion, Qt::Key_Return); }, 17},
      {"Esc", [](TSSWindow& w) { QTest::keyClick(Controls(w).CfgBox->edSeconds, Qt::Key_Escape); },
       0},
      {"Esc in the effect list",
       [](TSSWindow& w) { QTest::keyClick(Controls(w).CfgBox->lbEffects, Qt::Key_Escape); }, 0},
      {"close box", [](TSSWindow& w) { w.close(); }, 17},
  };
  for (const auto& [name, close, written] : ways) {
    SCOPED_TRACE(name);
    // Cleared before opening, so the count of 0 after Esc also shows that opening writes nothing.
    fake.settings->log.clear();
    auto w = Open(Show());
    Click(Controls(*w).CfgBox->cbDesktop);  // a change Esc must not keep
    close(*w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fake.settings->log.size(), written);
  }
}

TEST_F(ConfigPanel, AClickedEffectPlaysInThePreviewAndAClickDuringItStopsIt) {
  auto w = Open(Show());
  TConfigPanel& p = *Controls(*w).CfgBox;
  // Atomic because the effect runs on the transition's thread while the test reads them from this
  // one.
  std::atomic<int> started{0}, lastEffect{0}, frameCount{0};
  p.previewHost->Dispatch = [&](PaintTarget& t, int32_t effect) {
    // The counter is raised last: once the test sees started change, the frame count and the
    // effect number are already set.
    frameCount = t.FrameCount;
    lastEffect = effect;
    ++started;
    while (!t.StopRequested()) {  // runs until it is stopped
      t.StartFrame();
      t.WaitFrame();
    }
  };
  EXPECT_TRUE(p.tmrPreviewTrans.Enabled());
  EXPECT_EQ(p.tmrPreviewTrans.Interval(), 200);
  // The preview begins with the second sample, so the first transition leads to ImgPT1.
  EXPECT_EQ(p.ImgPreviewTrans->surface(), p.ImgPT2.convertToFormat(QImage::Format_RGB32));
  // Ticks are fired by hand, so the test decides when a click is acted on.
  p.tmrPreviewTrans.Fire();
  EXPECT_FALSE(p.previewState.TransitionRunning) << "nothing clicked yet";

  ClickEffect(p, 4);
  p.tmrPreviewTrans.Fire();
  ASSERT_TRUE(p.previewState.TransitionRunning) << "starts within one tick";
  TTransThread* t = p.previewState.CurrentTransition;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->FramePeriod, 10);
  ASSERT_TRUE(WaitFor([&] { return started == 1; }));
  EXPECT_EQ(lastEffect, 5);
  EXPECT_EQ(frameCount, 32) << "whatever the speed";

  // Clicking while an effect runs asks it to stop, which ends the loop in the stub above.
  ClickEffect(p, 9);
  p.tmrPreviewTrans.Fire();  // the running one is still ending, or has just ended
  ASSERT_TRUE(WaitFor([&] { return !p.previewState.TransitionRunning && started >= 1; }));
  if (started == 1) {
    EXPECT_EQ(p.ImgPreviewTrans->surface(), p.ImgPT1) << "a stopped preview ends on its sample";
    // The click on row 9 is still waiting, and this tick starts it as effect 10.
    p.tmrPreviewTrans.Fire();
  }
  ASSERT_TRUE(WaitFor([&] { return started == 2; }));
  EXPECT_EQ(lastEffect, 10);
  // The stub refers to the counters, which are destroyed before the window, so the window is
  // closed while they still exist.
  w->close();
}

TEST_F(ConfigPanel, APreviewRunsTheRealEffectToTheOtherSample) {
  auto w = Open(Show());
  TConfigPanel& p = *Controls(*w).CfgBox;
  // If the samples were equal, the comparisons below could not tell one end from the other.
  EXPECT_NE(p.ImgPT1, p.ImgPT2);
  EXPECT_EQ(p.ImgPT1.size(), QSize(119, 95));
  // The preview swaps its samples: the first run goes from ImgPT2 to ImgPT1, the second back
  // again. The second click is on the row that is already current and must play it once more.
  for (int round = 0; round < 2; ++round) {
    ClickEffect(p, 114);  // Crossfade
    p.tmrPreviewTrans.Fire();
    ASSERT_TRUE(WaitFor([&] { return !p.previewState.TransitionRunning; }));
    // Exact equality needs the paint after the effect, since a crossfade of 32 frames stops just
    // short of full opacity.
    EXPECT_EQ(p.ImgPreviewTrans->surface(), round == 0 ? p.ImgPT1 : p.ImgPT2) << round;
  }
  w->close();
}

TEST_F(ConfigPanel, WebLinksOpenThroughTheDesktop) {
  struct Case {
    const char* website;
    const char* opened;  // by the Website button
  };
  const Case cases[] = {
      {"www.example.com", "http://www.example.com"},
      {"HTTP://Example.com/Up", "HTTP://Example.com/Up"},
      {"https://example.com", "https://example.com"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.website);
    fake.desktop->opened.clear();
    PackageContent c = Show();
    c.strings.all[PackageStrings::WebsiteUrl] = k.website;
    auto w = Open(c);
    TConfigPanel& p = *Controls(*w).CfgBox;
    Click(p.btnWebsite);
    EXPECT_EQ(fake.desktop->opened, QStringList{k.opened});
    // The about box shows the address the button opened, and its link opens it.
    bool shown = false;
    // Replaces the modal loop, which would block the test: the dialog is shown, examined and
    // closed inside the call. The cast to a reference throws if another kind of dialog arrives.
    w->RunModal = [&](QDialog& d) {
      d.show();
      auto& about = dynamic_cast<TAboutWindow&>(d);
      EXPECT_EQ(about.Link->text(), k.opened);
      EXPECT_TRUE(about.Link->isVisible());
      EXPECT_EQ(about.Title->text(), "Panel");
      // The text used when the package has no about text of its own.
      EXPECT_EQ(about.Text->text(), "Version 1.0");
      QTest::mouseClick(about.Link, Qt::LeftButton);
      d.close();
      shown = true;
    };
    Click(p.btnAbout);
    // Without this flag the checks in the lambda would be skipped unnoticed if the about box never
    // opened.
    EXPECT_TRUE(shown);
    EXPECT_EQ(fake.desktop->opened, (QStringList{k.opened, k.opened}));
    w->close();
  }
}

TEST_F(ConfigPanel, AboutBoxWithoutTitleOrAddressAndTheBannerClick) {
  PackageContent c = Show();
  // Without a title the about box falls back to "Screen Saver"; without an address its link is
  // hidden.
  c.strings.title().clear();
  c.strings.all[PackageStrings::WebsiteUrl].clear();
  c.strings.all[PackageStrings::AboutText] = "All about the sea.";
  c.strings.all[PackageStrings::BannerUrl] = "https://example.com/banner";
  c.configBanner = Bytes(10, 1);
  auto w = Open(c);
  TConfigPanel& p = *Controls(*w).CfgBox;
  w->RunModal = [&](QDialog& d) {
    d.show();
    auto& about = dynamic_cast<TAboutWindow&>(d);
    EXPECT_EQ(about.Title->text(), "Screen Saver");
    EXPECT_EQ(about.Text->text(), "All about the sea.");
    EXPECT_FALSE(about.Link->isVisible());
    EXPECT_EQ(about.size(), QSize(354, 211));
    EXPECT_EQ(about.imgIcon->pixmap().toImage(), ProgramIconImage(32));
    EXPECT_FALSE(about.windowIcon().isNull()) << "the program's own icon";
    EXPECT_TRUE(about.btnClose->isDefault());
    d.close();
  };
  Click(p.btnAbout);
  // The ten bytes are not a picture, but the empty banner still takes the click and opens its
  // address.
  QTest::mouseClick(p.imgBanner, Qt::LeftButton);
  EXPECT_EQ(fake.desktop->opened, QStringList{"https://example.com/banner"});
  w->close();
}

}  // namespace
}  // namespace saver

namespace saver {
namespace {

TEST_F(ConfigPanel, APackageTranslationRecaptionsThePanelTheAboutBoxAndTheEditor) {
  PackageContent c = Show();
  // A line without "=" opens a section, and only entries under "Screen Saver" count, so the first
  // and last entries must have no effect. The line ends are mixed on purpose. The umlauts are
  // single bytes, and two literals are split because the next letter would otherwise be read as
  // part of the hex escape; "#13" becomes a line break.
  c.strings.all[PackageStrings::TranslationTable] =
      "About=Outside any section\r\n"
      "Screen Saver\r\n"
      "General=Allgemein\r\n"
      "About=\xDC"
      "ber\r\n"
      "Close=Schlie#13\xDF"
      "en\r\n"
      "&mute sounds=wrong case\r\n"
      "&Resize to fit screen=&Anpassen\r\n"
      "Dual Monitor Support=never\r\n"
      "My Playlist=Meine Liste\n"
      "Add=Hinzu\r"
      "Sound Preview=Vorh\xF6ren\r\n"
      "Other\r\n"
      "Website=Not this section\r\n";
  auto w = Open(c);
  TConfigPanel& p = *Controls(*w).CfgBox;
  EXPECT_EQ(p.PageControl->tabText(p.PageControl->indexOf(p.tsGeneral)), "Allgemein");
  EXPECT_EQ(p.GroupBox10->title(), "Allgemein") << "one key, two controls";
  // The key is plain "About"; the dots are added to the translation, as the star is to "&Anpassen"
  // below.
  EXPECT_EQ(p.btnAbout->text(), QString::fromUtf8("Über..."));
  EXPECT_EQ(p.btnClose->text(), QString::fromUtf8("Schlie\nßen"));
  EXPECT_EQ(p.btnWebsite->text(), "&Website...") << "untranslated: our mnemonic stays";
  EXPECT_EQ(p.rbSizeResize->text(), "&Anpassen *");
  EXPECT_EQ(p.cbMute->text(), "&Mute sounds") << "keys are case-sensitive";
  // This caption stays as it is although the table has an entry for it.
  EXPECT_EQ(p.gbDualMonitor->title(), "Dual Monitor Support");
  EXPECT_EQ(p.lbEffects->item(0)->text(), "Slide From Up Left");
  EXPECT_EQ(w->windowTitle(), "Panel");

  w->RunModal = [&](QDialog& d) {
    d.show();
    auto& about = dynamic_cast<TAboutWindow&>(d);
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Über"));
    EXPECT_EQ(about.btnClose->text(), QString::fromUtf8("Schlie\nßen"));
    d.close();
  };
  Click(p.btnAbout);
  ShowTab(p, p.tsSound);
  // A new handler for the second dialog; the one above would throw on the playlist editor.
  w->RunModal = [&](QDialog& d) {
    d.show();
    auto& editor = dynamic_cast<TPlaylistWindow&>(d);
    EXPECT_EQ(editor.windowTitle(), "Meine Liste");
    EXPECT_EQ(editor.btnMelodyAdd->text(), "Hinzu");
    // No entry in the table, so the built-in caption remains.
    EXPECT_EQ(editor.btnMelodyDelete->text(), "Remove");
    EXPECT_EQ(editor.lblSoundPreview->text(), QString::fromUtf8("Vorhören"));
    EXPECT_EQ(editor.btnClose->text(), QString::fromUtf8("Schlie\nßen"));
    d.close();
  };
  Click(p.btnPlaylistEditor);
  w->close();
}

}  // namespace
}  // namespace saver

namespace saver {
namespace {

QString AccessibleName(QObject* o) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
  // An object without an accessible interface gives an empty name, which the callers' checks
  // report as a failure.
  return a ? a->text(QAccessible::Name) : QString();
}

// What an assistive tool reads for a control: its name and the names of the
// labels it is labelled by (a buddy label, the titled group around it).
QStringList Captions(QObject* o) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
  if (!a) return {};
  QStringList out{a->text(QAccessible::Name)};
  // Asks for the objects that label this one, so the first entry is the control's own name and the
  // rest come from outside it.
  for (const auto& [label, relation] : a->relations(QAccessible::Label))
    out << label->text(QAccessible::Name);
  return out;
}

TEST_F(ConfigPanel, TheKeyboardReachesEveryControlInReadingOrderAndEachIsNamed) {
  auto w = Open(Show());
  TConfigPanel& p = *Controls(*w).CfgBox;
  // Keyboard focus is only given in the active window, and activation may take a moment, hence the
  // wait.
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == w.get(); }));
  QWidget* bar = p.PageControl->tabBar();
  // A group of radio buttons is one stop, at its checked button, as in
  // every dialog; the arrow keys move within it.
  const std::vector<std::pair<QWidget*, std::vector<QWidget*>>> pages = {
      {p.tsGeneral, {p.edSeconds, p.rbSequential, p.cbDesktop}},
      // The position group is off while the size is fitted to the screen.
      {p.tsPosition, {p.rbSizeResize}},
      {p.tsEffects,
       {p.lbEffects, p.ImgPreviewTrans, p.btnSelectAll, p.btnSelectNone, p.tbEffectSpeed,
        p.cmbMotion}},
      {p.tsSound,
       {p.cbMute, p.rbPlayBuiltIn, p.btnPlaylistEditor, p.cbLoop, p.cbShuffle, p.cbPlayOneRandom}},
      {p.tsBehavior,
       {p.cbExitMouseMove, p.cbExitMouseButton, p.cbExitKeyboard, p.cbExitEscape,
        p.cbDisableDualMonitor}},
  };
  for (const auto& [page, controls] : pages) {
    SCOPED_TRACE(page->objectName().toStdString());
    ShowTab(p, page);
    // Each page starts at the tab bar, so a full round of Tab presses must end there.
    bar->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == bar; }));
    std::vector<QWidget*> expected = controls;
    // The buttons beside the pages follow the controls of whichever page is shown.
    for (QWidget* b : {static_cast<QWidget*>(p.btnAbout), static_cast<QWidget*>(p.btnWebsite),
                       static_cast<QWidget*>(p.btnClose), bar})
      expected.push_back(b);
    std::vector<QWidget*> visited;
    for (size_t i = 0; i < expected.size() + 2 && visited.size() < expected.size(); ++i) {
      // The key goes to whatever has the focus now, so a wrong stop shifts all later ones and
      // appears in the printed list.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited.push_back(QApplication::focusWidget());
    }
    // Compared as text so that a failure shows the object names instead of addresses.
    auto names = [](const std::vector<QWidget*>& ws) {
      std::string out;
      for (QWidget* x : ws) out += (x ? x->objectName().toStdString() : "-") + " ";
      return out;
    };
    EXPECT_EQ(names(visited), names(expected)) << "each once, in reading order, then round";
    for (QWidget* c : controls) {
      const QString name = AccessibleName(c);
      EXPECT_FALSE(name.isEmpty()) << c->objectName().toStdString();
      if (auto* b = qobject_cast<QAbstractButton*>(c)) {
        // The ampersand only marks the mnemonic and is not part of the spoken name.
        EXPECT_EQ(name, QString(b->text()).remove('&')) << "the caption it shows";
      }
    }
  }
  // These controls have no caption of their own, so the visible text next to them must reach them
  // as a name or a label.
  const std::vector<std::pair<QWidget*, QString>> shownBeside = {
      {p.edSeconds, "Display each image for"},
      {p.lbEffects, "Selection"},
      {p.tbEffectSpeed, "Speed"},
      {p.cmbMotion, "Motion"},
      {p.ImgPreviewTrans, "Preview"},
  };
  for (const auto& [c, name] : shownBeside)
    EXPECT_TRUE(Captions(c).contains(name)) << Captions(c).join('|').toStdString();
  // Every radio button is reached from its group's stop with the arrows.
  ShowTab(p, p.tsGeneral);
  // Starts at the checked button, the group's single Tab stop; each Down moves the focus one
  // button on.
  p.rbSequential->setFocus();
  QTest::keyClick(p.rbSequential, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), p.rbRandom);
  QTest::keyClick(p.rbRandom, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), p.rbMixed);
  for (QGroupBox* g : p.findChildren<QGroupBox*>())
    EXPECT_EQ(AccessibleName(g), g->title()) << g->objectName().toStdString();
  for (QWidget* b : {static_cast<QWidget*>(p.btnAbout), static_cast<QWidget*>(p.btnClose)})
    EXPECT_EQ(AccessibleName(b), QString(qobject_cast<QPushButton*>(b)->text()).remove('&'));
  QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(bar);
  ASSERT_NE(tabs, nullptr);
  QStringList tabNames;
  // The bar may have children that are not tabs, such as scroll buttons, so the role is checked
  // first.
  for (int i = 0; i < tabs->childCount(); ++i)
    if (tabs->child(i)->role() == QAccessible::PageTab)
      tabNames << tabs->child(i)->text(QAccessible::Name);
  EXPECT_EQ(tabNames, (QStringList{"General", "Position", "Effects", "Sound", "Behavior"}));
  w->close();
}

TEST_F(ConfigPanel, ThePreviewWorksFromTheKeyboardAndAddedMnemonicsAreFree) {
  auto w = Open(Show());
  TConfigPanel& p = *Controls(*w).CfgBox;
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == w.get(); }));
  std::atomic<int> started{0}, lastEffect{0};
  // This stub returns at once, so each transition ends by itself and the next tick can start
  // another.
  p.previewHost->Dispatch = [&](PaintTarget&, int32_t effect) {
    lastEffect = effect;
    ++started;
  };
  ShowTab(p, p.tsEffects);
  p.lbEffects->setFocus();
  p.lbEffects->setCurrentRow(0);
  QTest::keyClick(p.lbEffects, Qt::Key_Down);
  // A single tick after both moves starts a single effect, for row 1, which is code 2.
  p.tmrPreviewTrans.Fire();
  // Waits for the end as well as the start, since the next tick must not meet a running
  // transition.
  ASSERT_TRUE(WaitFor([&] { return started == 1 && !p.previewState.TransitionRunning; }));
  EXPECT_EQ(lastEffect, 2) << "moving with the keys plays the effect reached";
  // Tab to the preview; Space plays the effect again.
  QTest::keyClick(p.lbEffects, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), p.ImgPreviewTrans);
  QTest::keyClick(p.ImgPreviewTrans, Qt::Key_Space);
  p.tmrPreviewTrans.Fire();
  ASSERT_TRUE(WaitFor([&] { return started == 2; }));
  EXPECT_EQ(lastEffect, 2);

  // The mnemonics given to buttons that had none take letters no other
  // control on their page (or beside the pages) uses. The package's own
  // captions keep theirs, two pairs of which Qt cycles between.
  const QList<QAbstractButton*> added = {p.btnSelectAll, p.btnSelectNone, p.btnWebsite, p.btnClose,
                                         p.btnPlaylistEditor};
  for (QWidget* page : {p.tsGeneral, p.tsPosition, p.tsEffects, p.tsSound, p.tsBehavior}) {
    QList<QAbstractButton*> reachable = page->findChildren<QAbstractButton*>();
    // These three lie beside the pages and can be reached from each of them, so their letters must
    // be free on all five.
    reachable << p.btnAbout << p.btnWebsite << p.btnClose;
    for (QAbstractButton* mine : added) {
      // Empty when the caption has no mnemonic, so a button that lost its letter is reported here.
      const QKeySequence key = QKeySequence::mnemonic(mine->text());
      EXPECT_FALSE(key.isEmpty()) << mine->objectName().toStdString();
      // A button on another page cannot be reached now, so sharing its letter does no harm.
      if (!reachable.contains(mine)) continue;
      for (QAbstractButton* other : reachable)
        EXPECT_TRUE(other == mine || QKeySequence::mnemonic(other->text()) != key)
            << mine->objectName().toStdString() << " and " << other->objectName().toStdString();
    }
  }
  QTest::keyClick(p.ImgPreviewTrans, Qt::Key_Return);  // Enter accepts
  EXPECT_FALSE(w->isVisible());
  // The log is not cleared in this test, so 17 also means that playing previews stored nothing.
  EXPECT_EQ(fake.settings->log.size(), 17u) << "Enter stores";
}

}  // namespace
}  // namespace saver
