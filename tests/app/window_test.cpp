// The whole main window under the offscreen platform with fake system
// services: packages made with the writer, timers fired by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QMouseEvent>

#include <set>
#include <vector>

#include "app/flash_install.h"
#include "app/ss_window.h"
#include "ui/exit_banner.h"
#include "package/package_reader.h"
#include "platform/fake_platform.h"
#include "slideshow/sequencing.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/wait_for.h"
#include "support/window_access.h"
#include "support/window_fixture.h"

namespace saver {
namespace {

using test::SolidPng;

// Only gives these tests their suite name. The fake services, the temporary directory, Start and
// WriteShow come from the base fixture.
class Window : public test::WindowFixture {};

// The package most tests start from. Each picture is one solid colour, so a single pixel tells
// which of them is on screen: red, then green, then blue. Callers get their own copy and change it
// before writing it to a file.
PackageContent ThreePictures() {
  PackageContent c;
  c.strings.title() = "Three";
  // Seen again as a timer interval of 4000 milliseconds and as the value 4 under "Seconds" in the
  // settings.
  c.header.secondsPerItem = 4;
  c.header.sizeMode = 1;  // stretched: every pixel is the picture's
  c.header.exitOnMouseMove = c.header.exitOnKeyboard = c.header.exitOnEscape = true;
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  for (const QColor& col : colours) {
    PackageContent::Item it;
    it.record.extension = ".PNG";
    it.data = {SolidPng(40, 30, col), true};
    c.items.push_back(it);
  }
  return c;
}

// Fires the timer by hand, so the test goes through the show without waiting the four seconds
// between pictures.
TEST_F(Window, ShowsThePicturesInOrderAsTheTimerFires) {
  auto w = Start(WriteShow(ThreePictures(), "three.scr"), {"/s"});
  ASSERT_FALSE(w->Terminated());
  EXPECT_TRUE(Peek(*w).flags.FullScreenMode);
  EXPECT_EQ(w->geometry(), QRect(0, 0, 320, 240));
  EXPECT_TRUE(fake.desktop->screenSaverRunning);
  EXPECT_LT(fake.desktop->cursorCounter, 0) << "the cursor is hidden";
  // The first picture is on screen at once, the timer waits for the second.
  const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 0)};
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(160, 120), expected[0]);
  EXPECT_TRUE(Peek(*w).Timer.Enabled());
  EXPECT_EQ(Peek(*w).Timer.Interval(), 4000);
  // Three ticks for three pictures: ticks 1 and 2 bring green and blue, and tick 3 wraps round to
  // red.
  for (int i = 1; i < 4; ++i) {
    ASSERT_TRUE(Peek(*w).Timer.Fire());
    // Two opposite corners and a point between them. (319, 239) is the last pixel of the 320 by
    // 240 screen, so a 40 by 30 picture that was not stretched would be noticed.
    for (QPoint p : {QPoint(0, 0), QPoint(319, 239), QPoint(100, 50)})
      EXPECT_EQ(Controls(*w).Image32->surface().pixel(p), expected[i]) << "tick " << i;
  }
  w->close();
  EXPECT_TRUE(fake.settings->log.empty()) << "a show writes no settings";
}

// A show as a whole photo archive makes it: 20 000 items, each stretched
// over the screen in a colour of its index, so that a picture shown for the
// wrong record is seen. In every order the first item is on screen at once,
// and a thousand ticks later every picture shown was its own item's; the
// random orders have not repeated an item within their round.
TEST_F(Window, AShowOfTwentyThousandItemsShowsEachItemsOwnPictureInEveryOrder) {
  constexpr int kItems = 20000, kColours = 61;  // prime: neighbours differ
  auto colour = [](int item) {
    // Spreads the 61 colours over the hue circle: item 0 has hue 0, item 1 has 359 / 61 = 5 and
    // item 60 has 353. None reaches 359, which would look almost like hue 0. Item 61 starts again
    // at hue 0, so items are told apart by their index modulo 61.
    return QColor::fromHsv(item % kColours * 359 / kColours, 255, 255);
  };
  std::vector<Bytes> pngs;
  // One PNG for each colour, shared by the items of that colour, so that 61 pictures are encoded
  // and not 20 000.
  for (int k = 0; k < kColours; ++k) pngs.push_back(SolidPng(8, 8, colour(k)));
  PackageContent c;
  c.strings.title() = "Archive";
  c.header.secondsPerItem = 5;
  c.header.sizeMode = 1;
  c.header.exitOnEscape = true;
  c.items.resize(kItems);
  for (int i = 0; i < kItems; ++i) {
    c.items[size_t(i)].record.extension = ".png";
    c.items[size_t(i)].record.captionFontName = "Verdana";
    c.items[size_t(i)].data = {pngs[size_t(i % kColours)], false};
  }
  for (int32_t order : {kOrderSequential, kOrderRandom, kOrderShuffle}) {
    SCOPED_TRACE(order);
    // The same content is written again for each order, and only this field changes between the
    // rounds.
    c.header.displayOrder = order;
    auto w = Start(WriteShow(c, "archive.scr"), {"/s"});
    ASSERT_FALSE(w->Terminated());
    ASSERT_EQ(Peek(*w).package.items.size(), size_t(kItems));
    std::vector<int> shown;
    // Tick 0 is the picture the start itself put on screen, so the timer is fired from tick 1 on
    // and 1001 pictures are looked at.
    for (int tick = 0; tick <= 1000; ++tick) {
      if (tick > 0) {
        ASSERT_TRUE(Peek(*w).Timer.Fire()) << "tick " << tick;
      }
      // The loader says which item it believes is on screen, and the pixel below has to agree. The
      // range is checked first, because the colour is worked out from this index.
      const int item = Peek(*w).loader.ShownItem;
      ASSERT_TRUE(item >= 0 && item < kItems) << "tick " << tick;
      ASSERT_EQ(Controls(*w).Image32->surface().pixel(160, 120), colour(item).rgb())
          << "tick " << tick << " item " << item;
      shown.push_back(item);
    }
    if (order == kOrderSequential) {
      // With 1001 pictures out of 20 000 the sequence does not wrap, so the item index equals the
      // tick.
      for (int tick = 0; tick <= 1000; ++tick) {
        EXPECT_EQ(shown[size_t(tick)], tick);
      }
    } else {
      // The set drops duplicates, so the sizes match only if no item came twice. 1001 pictures are
      // well within the first round of 20 000, where a random order may not repeat one.
      EXPECT_EQ(std::set<int>(shown.begin(), shown.end()).size(), shown.size());
    }
    w->close();
  }
}

// A package that cannot be read leaves a terminated window and exactly one error box, captioned
// with the application's name.
TEST_F(Window, ADamagedPackageShowsTheFailureTextAndEnds) {
  const std::string file = dir.File("bad.scr");
  WriteFileBytes(file, test::FakePlayerBytes(4000));
  auto w = Start(file, {"/s"});
  EXPECT_TRUE(w->Terminated());
  ASSERT_EQ(fake.messages->shown.size(), 1u);
  EXPECT_EQ(fake.messages->shown[0].text.toStdString(), std::string(kReadDataFailureText));
  EXPECT_EQ(fake.messages->shown[0].caption, QApplication::applicationName());
  EXPECT_EQ(fake.messages->shown[0].icon, MessageBoxes::Icon::Error);
}

// Nothing is changed in the dialog before it closes, and all 17 values are still written. The log
// names each as title and key, so the package title "Three" is also the settings group, and the
// order runs from Seconds to Motion.
TEST_F(Window, ClosingTheConfigurationWritesEveryValue) {
  auto w = Start(WriteShow(ThreePictures(), "cfg.scr"), {"/c"});
  ASSERT_FALSE(w->Terminated());
  EXPECT_FALSE(Peek(*w).flags.FullScreenMode);
  EXPECT_TRUE(Controls(*w).CfgBox->isVisibleTo(w.get()));
  w->close();
  ASSERT_EQ(fake.settings->log.size(), 17u);
  EXPECT_EQ(fake.settings->log.front(), "Three:Seconds");
  EXPECT_EQ(fake.settings->log.back(), "Three:Motion");
  EXPECT_EQ(std::get<int32_t>(fake.settings->Key("Three").at("Seconds")), 4);
}

// The .exe name makes the difference: the "/c" that opens the configuration for a .scr is ignored
// here. ThreePictures asks for an exit on mouse move and on any key, and both are off once the
// package is loaded.
TEST_F(Window, APresentationIgnoresTheCommandLineAndOnlyEscEnds) {
  auto w = Start(WriteShow(ThreePictures(), "show.exe"), {"/c"});
  ASSERT_FALSE(w->Terminated());
  EXPECT_TRUE(Peek(*w).flags.FullScreenMode && Peek(*w).flags.ExeMode);
  const PackageHeader& h = Peek(*w).package.header;
  EXPECT_FALSE(h.exitOnMouseMove || h.exitOnKeyboard || h.exitOnMouseButton);
  EXPECT_TRUE(h.exitOnEscape);
}

TEST_F(Window, PreviewDrawsThePreviewPictureIntoTheHostWindow) {
  PackageContent c = ThreePictures();
  QImage preview(160, 120, QImage::Format_RGB32);
  preview.fill(Qt::yellow);
  c.previewImage = test::ImageBytes(preview, "BMP");
  auto w = Start(WriteShow(c, "p.scr"), {"/p", "1234"});
  EXPECT_TRUE(Peek(*w).flags.PreviewMode);
  // The number after "/p" is the host window, and the show becomes its child.
  EXPECT_EQ(fake.desktop->parentedInto, 1234u);
  EXPECT_FALSE(Peek(*w).Timer.Enabled());
  ASSERT_TRUE(Controls(*w).PrImage->isVisibleTo(w.get()));
  // The picture is 160 by 120, so this size cannot be its own.
  EXPECT_EQ(Controls(*w).PrImage->size(), QSize(152, 112)) << "stretched over the host window";
  EXPECT_EQ(Controls(*w).PrImage->pixmap().toImage().pixel(10, 10), qRgb(255, 255, 0));
}

TEST_F(Window, PicturesAlternateBetweenTwoMonitors) {
  // The second monitor lies to the right of the first and is smaller, so a window with the wrong
  // monitor's geometry would be noticed.
  fake.desktop->monitors = {QRect(0, 0, 320, 240), QRect(320, 0, 200, 150)};
  auto w = Start(WriteShow(ThreePictures(), "two.scr"), {"/s"});
  ASSERT_TRUE(Peek(*w).flags.UseSecondMonitor);
  ASSERT_NE(Peek(*w).monitors.SecondMonitorImage(), nullptr);
  EXPECT_EQ(Peek(*w).monitors.SecondMonitorWindow()->geometry(), QRect(320, 0, 200, 150));
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
  // The first picture, shown at once, goes to both; then the second monitor
  // takes pictures 2, 4, ... and the main one 3, 5, ...
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(10, 10), red);
  EXPECT_EQ(Peek(*w).monitors.SecondMonitorImage()->surface().pixel(10, 10), red);
  // The first tick changes only the second monitor, to picture 2, and the second tick only the
  // main one, to picture 3. The monitor whose turn it is not keeps its picture.
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(10, 10), red);
  EXPECT_EQ(Peek(*w).monitors.SecondMonitorImage()->surface().pixel(10, 10), green);
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(10, 10), blue);
  EXPECT_EQ(Peek(*w).monitors.SecondMonitorImage()->surface().pixel(10, 10), green);
}

// Input reaches the filter the way Qt delivers it: first to the window.
void Press(TSSWindow& w, int key) {
  // sendEvent returns after the event has been handled, so callers can check the outcome on the
  // next line. windowHandle() is null until the native window exists, which is why callers show
  // the window first. Only the press is sent; a test that needs the release sends it itself.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w.windowHandle(), &press);
}

// Two shows, one after the other, on the same fake desktop. Each is in its own block, so the first
// window is destroyed before the second starts.
TEST_F(Window, ExitRulesPasswordAndExitAddress) {
  PackageContent c = ThreePictures();
  c.strings.all[PackageStrings::ExitUrl] = "https://example.org/bye";
  c.strings.all[PackageStrings::HelpKeyUrl] = "https://example.org/help";
  {
    auto w = Start(WriteShow(c, "a.scr"), {"/s"});
    w->show();
    fake.desktop->passwordAccepted = false;
    // The key asks for the password once. After the refusal the show has to be as it was: visible,
    // timer running and input no longer suspended.
    Press(*w, Qt::Key_A);
    EXPECT_EQ(fake.desktop->passwordChecks, 1);
    EXPECT_TRUE(w->isVisible()) << "a refused password keeps the show";
    EXPECT_TRUE(Peek(*w).Timer.Enabled());
    EXPECT_FALSE(Peek(*w).flags.InputSuspended);
    fake.desktop->passwordAccepted = true;
    Press(*w, Qt::Key_F1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fake.desktop->opened, QStringList{"https://example.org/help"})
        << "F1 makes the help address the exit address";
  }
  // Emptied so that the check at the end sees only what the second show opens.
  fake.desktop->opened.clear();
  c.strings.all[PackageStrings::ExitUrl] = "file:///etc/passwd";
  {
    auto w = Start(WriteShow(c, "b.scr"), {"/s"});
    w->show();
    // ThreePictures turns on the exit on mouse move, so it is the short distance that keeps the
    // show running here.
    fake.desktop->cursor = QPoint(5, 5);  // within 5 pixels of the start point
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w->windowHandle(), &move);
    EXPECT_TRUE(w->isVisible());
    // passwordAccepted is still true from the first show, so nothing holds this close back.
    Press(*w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(fake.desktop->opened.isEmpty()) << "only http, https and mailto are opened";
  }
}

TEST_F(Window, TheExitBannerShowsOnceAfterAShowCentredOnTheScreen) {
  fake.desktop->monitors = {QRect(0, 0, 1024, 768)};
  PackageContent c = ThreePictures();
  QImage banner(600, 400, QImage::Format_RGB32);
  banner.fill(Qt::yellow);
  c.exitBanner = test::PngBytes(banner);
  c.header.exitBannerExt = ".PNG";
  c.strings.all[PackageStrings::ExitBannerUrl] = "https://example.org/offer";
  const std::string file = WriteShow(c, "banner.scr");

  // "/s" comes first, so the list of opened addresses is still empty when its single entry is
  // checked. The preview and the configuration use the same file and must show no banner.
  for (const QStringList& args : {QStringList{"/s"}, QStringList{"/p", "77"}, QStringList{"/c"}}) {
    auto w = Start(file, args);
    std::vector<QRect> shown;
    // Stands in for running the dialog modally, which would block the test. The banner is already
    // placed by then, so its geometry can be recorded.
    w->RunModal = [&](QDialog& d) {
      shown.push_back(d.geometry());
      // The cast is unchecked and relies on the exit banner being the only dialog run through
      // RunModal here.
      auto* exit = static_cast<TExitWindow*>(&d);
      EXPECT_EQ(exit->imgBanner->cursor().shape(), Qt::PointingHandCursor);
      exit->imgBanner->OnClick();  // a click opens the address and closes
    };
    w->close();
    w->RestartTimer();  // a transition ending after the close shows nothing more
    if (args.front() == "/s") {
      ASSERT_EQ(shown.size(), 1u);
      // Centred: (1024 - 600) / 2 = 212 and (768 - 400) / 2 = 184.
      EXPECT_EQ(shown[0], QRect(212, 184, 600, 400));
      EXPECT_EQ(fake.desktop->opened, QStringList{"https://example.org/offer"});
    } else {
      EXPECT_TRUE(shown.empty()) << "never after " << args.front().toStdString();
    }
  }
}

TEST_F(Window, F2SetsTheWallpaperWithoutEndingTheShowAndItsReleaseEnds) {
  PackageContent c = ThreePictures();
  c.header.wallpaperKeyEnabled = true;
  // Keeps the wallpaper file inside the test's temporary directory and out of the user's own data.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.File("data")));
  auto w = Start(WriteShow(c, "f2.scr"), {"/s"});
  w->show();
  Press(*w, Qt::Key_F2);
  ASSERT_EQ(fake.desktop->wallpapers.size(), 1u);
  // The wallpaper modes are numbered differently from the show's size modes, so sizeMode 1 has to
  // arrive here as 2.
  EXPECT_EQ(fake.desktop->wallpapers[0].mode, 2) << "the show's Stretch is 1";
  EXPECT_TRUE(w->isVisible());
  // The press was used up by the wallpaper, but the release counts as a key and ends the show, as
  // exitOnKeyboard is on.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
  QCoreApplication::sendEvent(w->windowHandle(), &release);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(Window, APackageDamagedAfterItsStringsOnlyShowsTheMessage) {
  // The header and strings read well; the background picture after them
  // does not decode.
  PackageContent c = ThreePictures();
  // The exit address, and later the banner, are there so that an ordinary end of the show would
  // leave a trace. Their absence then proves that this end skipped them.
  c.strings.all[PackageStrings::ExitUrl] = "https://example.org/bye";
  c.background = test::RandomBytes(300, 5);
  c.header.backgroundExt = ".PNG";
  // Written before the banner is added to c, so the two files differ only in the banner.
  const std::string plain = WriteShow(c, "damaged.scr");
  QImage banner(60, 40, QImage::Format_RGB32);
  banner.fill(Qt::yellow);
  c.exitBanner = test::PngBytes(banner);
  c.header.exitBannerExt = ".PNG";
  const std::string withBanner = WriteShow(c, "damaged-banner.scr");

  const QStringList args{"/s"};
  {
    {
      // The window as the test holds it, so that a banner would be seen.
      auto w = Start(withBanner, args);
      ASSERT_TRUE(w->Terminated());
      int banners = 0;
      w->RunModal = [&](QDialog&) { ++banners; };
      // Destroying the window is the last chance for a banner to appear, so the count is checked
      // only after it.
      w.reset();
      EXPECT_EQ(banners, 0) << "no banner";
    }
    // The way the program itself gets its window: a terminated one is not handed over, and the
    // result is null.
    auto w = CreateMainWindow(fake.Bundle(), QString::fromStdString(plain), args, [] {});
    EXPECT_EQ(w, nullptr) << "the program ends";
    // One message from each of the two starts, so the one from this start is at index 1.
    ASSERT_EQ(fake.messages->shown.size(), 2u);
    EXPECT_EQ(fake.messages->shown[1].text.toStdString(), std::string(kReadDataFailureText));
    EXPECT_TRUE(fake.desktop->opened.isEmpty()) << "no exit address";
    EXPECT_TRUE(fake.settings->log.empty()) << "no settings written";
  }
}

TEST_F(Window, WithoutItemsTheBackgroundAndLogoShowOnEveryMonitor) {
  fake.desktop->monitors = {QRect(0, 0, 320, 240), QRect(320, 0, 200, 150)};
  PackageContent c = ThreePictures();
  // Without items there is nothing to advance to, so the timer stays off, yet the show does not
  // give up.
  c.items.clear();
  c.header.backgroundColor = c.header.backgroundColor2 = 0x00FF0000;  // blue as 0x00BBGGRR
  c.logo = SolidPng(8, 6, Qt::red);
  c.header.logoExt = ".png";
  c.header.logoPosition = 0;  // top left
  auto w = Start(WriteShow(c, "empty.scr"), {"/s"});
  ASSERT_FALSE(w->Terminated());
  EXPECT_FALSE(Peek(*w).Timer.Enabled());
  for (TImage32* image : {Controls(*w).Image32, Peek(*w).monitors.SecondMonitorImage()}) {
    ASSERT_NE(image, nullptr);
    // (2, 2) lies inside the 8 by 6 logo in the corner. (100, 100) is clear of it and still on the
    // smaller monitor, which is 200 by 150.
    EXPECT_EQ(image->surface().pixel(2, 2), qRgb(255, 0, 0)) << "the logo";
    EXPECT_EQ(image->surface().pixel(100, 100), qRgb(0, 0, 255)) << "the background";
  }
}

TEST_F(Window, LosingTheFocusToAnotherProgramEndsTheShowOnlyWithMouseButtonExit) {
  // The other exit settings are the same in both rounds, so the difference in the outcome comes
  // from exitOnMouseButton alone.
  for (bool buttonExit : {true, false}) {
    SCOPED_TRACE(buttonExit ? "exitOnMouseButton" : "without");
    PackageContent c = ThreePictures();
    c.header.exitOnMouseButton = buttonExit;
    auto w = Start(WriteShow(c, "focus.scr"), {"/s"});
    w->show();
    // The state changes are sent to the application object directly, as no other program takes the
    // focus in the test.
    QApplicationStateChangeEvent active(Qt::ApplicationActive);
    QCoreApplication::sendEvent(qApp, &active);
    EXPECT_TRUE(w->isVisible()) << "the show's own activation does not count";
    QApplicationStateChangeEvent lost(Qt::ApplicationInactive);
    w->Suspend();  // the password dialog has the focus
    QCoreApplication::sendEvent(qApp, &lost);
    EXPECT_TRUE(w->isVisible()) << "not while input is suspended";
    w->Resume();
    // The same event as before, now with input resumed: it ends the show in the first round and
    // leaves it visible in the second.
    QCoreApplication::sendEvent(qApp, &lost);
    EXPECT_EQ(w->isVisible(), !buttonExit);
    w->close();
  }
}

TEST_F(Window, PicturesArriveThroughTheSelectedTransitionAndTheTimerWaitsForIt) {
  PackageContent c = ThreePictures();
  // The effects are held as bytes in a string, one for each selected effect. With a single entry
  // the choice is not left to chance.
  c.strings.defaultEffects() = std::string(1, char(5));  // "Slide From Left"
  c.header.effectSpeed = 9;
  auto w = Start(WriteShow(c, "t.scr"), {"/s"});
  w->show();
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_TRUE(Peek(*w).transition.TransitionRunning);
  EXPECT_FALSE(Peek(*w).Timer.Enabled()) << "the timer waits for the transition";
  // Waits for both conditions: the transition has to be over and the timer has to be running again
  // for the next picture.
  ASSERT_TRUE(
      WaitFor([&] { return !Peek(*w).transition.TransitionRunning && Peek(*w).Timer.Enabled(); }));
  for (QPoint p : {QPoint(0, 0), QPoint(319, 239), QPoint(160, 120)})
    EXPECT_EQ(Controls(*w).Image32->surface().pixel(p), qRgb(0, 255, 0));

  // Ending the show during a transition: the close waits for its end, and
  // the last frame is not painted whole.
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  // The key has to arrive while the transition runs, otherwise the close would be immediate and
  // the checks below would mean nothing.
  ASSERT_TRUE(Peek(*w).transition.TransitionRunning);
  Press(*w, Qt::Key_A);
  EXPECT_TRUE(w->isVisible()) << "the close waits for the transition";
  EXPECT_TRUE(Peek(*w).transition.SkipFinalFrame);
  // No second close is sent: the one asked for by the key is carried out when the transition ends.
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }));
  EXPECT_FALSE(Peek(*w).transition.TransitionRunning);
}

TEST_F(Window, ACloseFromOutsideDuringATransitionWaitsForItsEndThenShowsTheBannerOnce) {
  PackageContent c = ThreePictures();
  c.strings.defaultEffects() = std::string(1, char(5));
  c.header.effectSpeed = 1;  // slow enough to be caught running
  QImage banner(60, 40, QImage::Format_RGB32);
  banner.fill(Qt::yellow);
  c.exitBanner = test::PngBytes(banner);
  c.header.exitBannerExt = ".PNG";
  auto w = Start(WriteShow(c, "outside.scr"), {"/s"});
  int banners = 0;
  // Counts the banners and returns at once, so the deferred close goes on without a user.
  w->RunModal = [&](QDialog&) { ++banners; };
  w->show();
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  ASSERT_TRUE(Peek(*w).transition.TransitionRunning);
  // Unlike a key press, this goes straight to the window's close, so the exit rules and the
  // password are not involved.
  w->close();  // as the window manager or the system would
  EXPECT_TRUE(w->isVisible()) << "the close waits for the transition";
  EXPECT_TRUE(Peek(*w).transition.SkipFinalFrame);
  ASSERT_TRUE(WaitFor([&] { return !w->isVisible(); }));
  EXPECT_EQ(banners, 1);
  EXPECT_EQ(fake.desktop->passwordChecks, 0) << "a close from outside asks no password";
  // Destroying the window after its close must not bring the banner a second time.
  w.reset();
  EXPECT_EQ(banners, 1);
}

}  // namespace
}  // namespace saver
