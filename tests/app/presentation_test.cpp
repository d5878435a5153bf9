// A copy named *.exe: the presentation bar, its commands and the input rules,
// driven through the offscreen window with QTest; timers fired by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/window_access.h"
#include "support/wait_for.h"
#include "support/window_fixture.h"

namespace saver {
namespace {

// qRgb gives these values full alpha, so they equal a pixel only when it is opaque and of exactly
// that colour.
const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255);

Bytes Encoded(QColor c, QSize size, const char* format) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(c);
  return test::ImageBytes(img, format);
}

// Red, green, blue, yellow, each filling the screen, 4 seconds each.
PackageContent FourPictures() {
  PackageContent c;
  c.strings.title() = "Presentation";
  c.header.secondsPerItem = 4;
  c.header.sizeMode = 1;
  // All three exit switches are on, so the tests that expect moves, clicks and keys to leave the
  // window open prove that a presentation overrides them.
  c.header.exitOnMouseMove = c.header.exitOnMouseButton = c.header.exitOnKeyboard = true;
  for (QColor col : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow)}) {
    PackageContent::Item it;
    it.record.extension = ".PNG";
    // 40 by 30 has the same 4:3 shape as a 1024 by 768 screen (both ratios are 25.6), so a scaled
    // picture leaves no border and even the corner pixels carry its colour.
    it.data = {Encoded(col, QSize(40, 30), "PNG"), true};
    c.items.push_back(it);
  }
  return c;
}

class Presentation : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // This becomes the window's startPoint, from which the move test measures its distances, so
    // changing it shifts the points used there.
    fake.desktop->cursor = QPoint(100, 100);
    showName = "show.exe";  // a stand-alone presentation
  }
  // The window has to be shown before the tests send input: windowHandle() is null until a native
  // window exists, and isVisible() of a child needs a visible parent.
  void AfterCreate(TSSWindow& w) override { w.show(); }
  // Sets the fake desktop's cursor before sending the event, so the platform's cursor position and
  // the event's position agree whichever one the window reads.
  void Move(TSSWindow& w, QPoint p) {
    fake.desktop->cursor = p;
    QTest::mouseMove(w.windowHandle(), p);
  }
  void Click(TSSWindow& w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    fake.desktop->cursor = p;
    QTest::mouseClick(w.windowHandle(), b, {}, p);
  }
  // Brings the bar up if needed and clicks button 0..4 (Play .. Close).
  void ClickButton(TSSWindow& w, int index) {
    // A step of 50 pixels is well over the five-pixel threshold, so the bar comes up. It starts
    // from the current fake cursor, not from a fixed point.
    if (!Controls(w).PresPanel->isVisible()) Move(w, fake.desktop->cursor + QPoint(50, 0));
    const auto buttons = Controls(w).PresPanel->findChildren<QToolButton*>();
    // Guards the index below. In a helper this assertion returns from the helper alone, so the
    // calling test records the failure and runs on without the click.
    ASSERT_EQ(buttons.size(), 5);
    // A button's geometry is relative to the panel, while Click expects window coordinates, hence
    // mapTo.
    Click(w, Controls(w).PresPanel->mapTo(&w, buttons[index]->geometry().center()));
  }
  // Reads the picture's own surface at a point well above the bar, whose top is at y = 179.
  static QRgb Shown(const TSSWindow& w) { return Controls(w).Image32->surface().pixel(160, 60); }
};

TEST_F(Presentation, TheBarSitsAboveTheBottomWithItsFiveActions) {
  auto w = Start(FourPictures());
  ASSERT_TRUE(Peek(*w).flags.ExeMode);
  EXPECT_TRUE(fake.desktop->screenSaverRunning) << "the desktop's own screensaver stays off";
  // On a 320 by 240 screen this is centred and 20 pixels up: (320 - 193) / 2 gives 63 in whole
  // pixels, and 179 + 41 = 220.
  EXPECT_EQ(Controls(*w).PresPanel->geometry(), QRect(63, 179, 193, 41));
  EXPECT_FALSE(Controls(*w).PresPanel->isVisible());
  struct Expected {
    QAction* action;
    const char *caption, *hint;
    bool enabled;
  };
  const TPresPanel& p = *Controls(*w).PresPanel;
  // Play starts out disabled because the show is already running; Pause and Play swap their
  // enabled state later.
  const Expected actions[] = {{p.ActPlay, "&Play", "Play", false},
                              {p.ActPause, "P&ause", "Pause", true},
                              {p.ActBack, "&Back", "Back", true},
                              {p.ActNext, "&Next", "Next", true},
                              {p.ActClose, "&Close", "Close", true}};
  for (const Expected& e : actions) {
    EXPECT_EQ(e.action->text(), e.caption);
    EXPECT_EQ(e.action->toolTip(), e.hint);
    EXPECT_EQ(e.action->isEnabled(), e.enabled) << e.hint;
  }
  for (int i = 0; i < 5; ++i) {
    const QImage img = TPresPanel::PresImage(i).toImage();
    EXPECT_EQ(img.size(), QSize(28, 28));
    // Compares each picture with those before it, ten pairs in all, so two buttons sharing one
    // image would be caught.
    for (int j = 0; j < i; ++j) EXPECT_NE(img, TPresPanel::PresImage(j).toImage()) << i << j;
  }
}

TEST_F(Presentation, MovesBeyondFivePixelsBringUpTheBarWhichStaysWhileTheCursorRestsOnIt) {
  auto w = Start(FourPictures());
  // The counter is compared with this starting value, since only the change matters: one up when
  // the bar appears, one down when it goes.
  const int hidden = fake.desktop->cursorCounter;
  // Jitter of up to 5 pixels: nothing, and the remembered point stays.
  Move(*w, {105, 95});
  EXPECT_FALSE(Controls(*w).PresPanel->isVisible());
  EXPECT_EQ(Peek(*w).state.startPoint, QPoint(100, 100));
  EXPECT_EQ(fake.desktop->cursorCounter, hidden);

  // Six pixels along one axis is enough, while the move to (105, 95) was five on both axes and did
  // nothing. The limit therefore applies to each axis, not to the diagonal distance of about 7.
  Move(*w, {106, 100});
  EXPECT_TRUE(Controls(*w).PresPanel->isVisible());
  EXPECT_EQ(Peek(*w).state.startPoint, QPoint(106, 100));
  EXPECT_EQ(fake.desktop->cursorCounter, hidden + 1) << "the cursor shows with the bar";
  EXPECT_TRUE(Controls(*w).PresPanel->PresPanelHideTimer.Enabled());
  EXPECT_EQ(Controls(*w).PresPanel->PresPanelHideTimer.Interval(), 5000);

  // Resting on the bar (its right edge excluded) keeps it, however often the
  // timer would come round; moving off lets the next timeout hide it.
  Move(*w, {255, 200});
  // Fire() returns whether the timer was armed, so it serves both as the trigger and as a check.
  // The bar covers x from 63 to 255, which puts (255, 200) on its last column.
  ASSERT_TRUE(Controls(*w).PresPanel->PresPanelHideTimer.Fire());
  EXPECT_TRUE(Controls(*w).PresPanel->isVisible());
  EXPECT_FALSE(Controls(*w).PresPanel->PresPanelHideTimer.Fire()) << "disarmed until the next move";
  EXPECT_EQ(fake.desktop->cursorCounter, hidden + 1);
  // x = 256 is one past the bar and y = 160 lies above it. The 40-pixel vertical step also counts
  // as a real move, which arms the timer again.
  Move(*w, {256, 160});
  ASSERT_TRUE(Controls(*w).PresPanel->PresPanelHideTimer.Fire());
  EXPECT_FALSE(Controls(*w).PresPanel->isVisible());
  EXPECT_EQ(fake.desktop->cursorCounter, hidden) << "and hides with it";
  EXPECT_TRUE(w->isVisible()) << "moves never end a presentation";
}

TEST_F(Presentation, OnlyEscEndsAndOnlyALeftClickOffTheBarSteps) {
  auto w = Start(FourPictures());
  ASSERT_EQ(Shown(*w), kRed);
  for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_F1, Qt::Key_F2})
    QTest::keyClick(w->windowHandle(), key);
  Click(*w, {30, 30}, Qt::RightButton);
  Click(*w, {30, 30}, Qt::MiddleButton);
  // Two pixels in from the bar's corner at (63, 179), so the click lands on the panel itself and
  // must not count as a click on the picture.
  Click(*w, {65, 181});  // on the bar, between its edge and the first button
  EXPECT_TRUE(w->isVisible());
  // 4000 ms is the normal 4 seconds per item; a request for another item would have cut it to 1.
  EXPECT_EQ(Peek(*w).Timer.Interval(), 4000) << "nothing asked for the next item";
  EXPECT_EQ(Shown(*w), kRed);

  Click(*w, {30, 30});
  // A step does not change the picture directly: it shortens the timer to 1 ms, and the picture
  // changes when the timer fires.
  EXPECT_EQ(Peek(*w).Timer.Interval(), 1);
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Shown(*w), kGreen);
  EXPECT_TRUE(w->isVisible());

  QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(Presentation, NextWhilePausedShowsExactlyOneItemAndPlayResumesAtOnce) {
  auto w = Start(FourPictures());
  ClickButton(*w, 1);  // Pause
  EXPECT_FALSE(Peek(*w).flags.PresentationPlaying);
  EXPECT_TRUE(Controls(*w).PresPanel->ActPlay->isEnabled());
  EXPECT_FALSE(Controls(*w).PresPanel->ActPause->isEnabled());
  EXPECT_FALSE(Peek(*w).Timer.Enabled());

  ClickButton(*w, 3);  // Next
  // The timer was off during the pause, so a successful Fire() shows that Next armed it for this
  // one item.
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Shown(*w), kGreen);
  EXPECT_FALSE(Peek(*w).Timer.Enabled()) << "still paused after one item";

  ClickButton(*w, 0);  // Play
  EXPECT_TRUE(Peek(*w).flags.PresentationPlaying);
  EXPECT_FALSE(Controls(*w).PresPanel->ActPlay->isEnabled());
  EXPECT_EQ(Peek(*w).Timer.Interval(), 1);
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Shown(*w), kBlue);
  EXPECT_TRUE(Peek(*w).Timer.Enabled());
  EXPECT_EQ(Peek(*w).Timer.Interval(), 4000);

  ClickButton(*w, 2);  // Back: the item before the one shown
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Shown(*w), kGreen);
  EXPECT_TRUE(w->isVisible()) << "clicks on the bar's buttons do not end the show";
}

TEST_F(Presentation, PlayDuringATransitionLetsItFinishAndTheShowGoesOn) {
  PackageContent c = FourPictures();
  c.strings.defaultEffects() = std::string(1, char(5));
  c.header.effectSpeed = 9;
  auto w = Start(c);
  // Triggering the actions directly leaves mouse and bar out of it, so only the playback state is
  // tested.
  Controls(*w).PresPanel->ActPause->trigger();
  Controls(*w).PresPanel->ActNext->trigger();
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  ASSERT_TRUE(Peek(*w).transition.TransitionRunning);
  Controls(*w).PresPanel->ActPlay->trigger();
  // Play must not cut the running transition short, unlike Pause in the next test.
  EXPECT_FALSE(Peek(*w).transition.SkipRequested);
  EXPECT_FALSE(Peek(*w).Timer.Enabled()) << "the transition's end enables the timer";
  ASSERT_TRUE(
      WaitFor([&] { return !Peek(*w).transition.TransitionRunning && Peek(*w).Timer.Enabled(); }));
  EXPECT_EQ(Peek(*w).Timer.Interval(), 4000);
  EXPECT_FALSE(Peek(*w).transition.SkipRequested);
  EXPECT_EQ(Shown(*w), kGreen);
}

TEST_F(Presentation, PauseDuringATransitionEndsItAtOnceWithTheNewPictureWhole) {
  // Speed 1 on a 1024-pixel screen: over a thousand frames of 9 ms, far
  // longer than the wait below allows.
  fake.desktop->monitors = {QRect(0, 0, 1024, 768)};
  PackageContent c = FourPictures();
  c.strings.defaultEffects() = std::string(1, char(5));
  c.header.effectSpeed = 1;
  auto w = Start(c);
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  ASSERT_TRUE(Peek(*w).transition.TransitionRunning);
  Controls(*w).PresPanel->ActPause->trigger();
  ASSERT_TRUE(WaitFor([&] { return !Peek(*w).transition.TransitionRunning; }));
  // Handles events still queued when the transition flag drops, before the pixels are read.
  QCoreApplication::processEvents();
  // Two opposite corners and the centre are sampled, because a half-finished transition could
  // still show red at one of them.
  for (QPoint p : {QPoint(0, 0), QPoint(1023, 767), QPoint(512, 384)})
    EXPECT_EQ(Controls(*w).Image32->surface().pixel(p), kGreen);
  EXPECT_FALSE(Peek(*w).Timer.Enabled());
}

TEST_F(Presentation, CloseEndsThePresentationWithTheExitBannerEvenMidTransition) {
  PackageContent c = FourPictures();
  c.exitBanner = Encoded(Qt::yellow, QSize(100, 80), "PNG");
  c.header.exitBannerExt = ".PNG";
  c.strings.defaultEffects() = std::string(1, char(5));
  c.header.effectSpeed = 1;
  for (bool midTransition : {false, true}) {
    auto w = Start(c);
    int banners = 0;
    // Counts the exit dialog instead of running it, since a real modal dialog would block the
    // test.
    w->RunModal = [&](QDialog&) { ++banners; };
    // The second pass closes while the change from red to green is still running; the banner must
    // still come exactly once.
    if (midTransition) {
      ASSERT_TRUE(Peek(*w).Timer.Fire());
      ASSERT_TRUE(Peek(*w).transition.TransitionRunning);
    }
    Controls(*w).PresPanel->ActClose->trigger();
    EXPECT_FALSE(w->isVisible()) << midTransition;
    EXPECT_FALSE(Peek(*w).transition.TransitionRunning);
    EXPECT_EQ(banners, 1) << midTransition;
  }
}

}  // namespace
}  // namespace saver
