// Flash items in the whole window with the fake Flash host: the panel, the
// display times, the end watch, the close, and the start-up without a host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>

#include "app/flash_install.h"
#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "support/fake_flash_host.h"
#include "support/gui_app.h"
#include "support/swf_writer.h"
#include "support/test_files.h"
#include "support/window_access.h"
#include "support/window_fixture.h"

namespace saver {
namespace {

Bytes Png(QColor c) { return test::SolidPng(40, 30, c); }

PackageContent::Item Movie(int32_t durationSeconds, Bytes data = test::SwfBytes(15, 11000, 8000)) {
  PackageContent::Item it;
  it.record.extension = ".swf";
  it.record.durationSeconds = durationSeconds;
  it.data = {std::move(data), true};
  return it;
}

// Sets no duration, so the picture's display time comes from the header's secondsPerItem.
PackageContent::Item Picture(QColor c) {
  PackageContent::Item it;
  it.record.extension = ".PNG";
  it.data = {Png(c), true};
  return it;
}

// A movie first, then a red picture; the background is blue.
PackageContent MovieShow(int32_t durationSeconds) {
  PackageContent c;
  c.strings.title() = "Movies";
  // Differs from the duration of 10 that tests give the movie, so an interval of 7000 or 10'000 ms
  // tells which of the two was used.
  c.header.secondsPerItem = 7;
  c.header.sizeMode = 1;
  c.header.backgroundColor = 0xFF0000;  // 0x00BBGGRR: blue
  c.header.backgroundColor2 = 0xFF0000;
  c.header.exitOnEscape = true;
  c.items = {Movie(durationSeconds), Picture(Qt::red)};
  return c;
}

// Runs the window on the fake platform with a fake Flash host added. The host's state holds a time
// that the tests advance by hand and that also serves as the platform clock, so the window and the
// movies agree on how long a movie has played.
class FlashWindow : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    showName = "m.scr";
  }
  Platform Bundle() override {
    Platform p = fake.Bundle();
    p.flash = host;
    // The lambda holds the state pointer, not a time, so it returns whatever nowMs is when called
    // and sees later changes by Watch.
    p.clock = [s = host->state] { return int64_t(s->nowMs); };  // the movies' time
    return p;
  }
  // Moves the fake clock on by one end-watch period and fires the watch.
  bool Watch(TSSWindow& w) {
    // The time moves before the tick, so the tick already sees it; the other way round, the end of
    // a movie would be noticed one period late.
    host->state->nowMs += kFlashTimerMs;
    return Peek(w).flash.FlashTimer.Fire();
  }
  std::shared_ptr<test::FakeFlashFactory> host = std::make_shared<test::FakeFlashFactory>();
};

TEST_F(FlashWindow, TheMovieGetsAPanelPlacedFromItsFrameSizeAndPlays) {
  fake.desktop->monitors = {QRect(0, 0, 1024, 768)};
  PackageContent c = MovieShow(10);
  // Natural size makes the movie's frame decide the panel's size; the mode 1 set by MovieShow
  // would stretch it.
  c.header.sizeMode = 2;
  c.header.exitOnMouseMove = true;
  auto w = Start(c);
  ASSERT_FALSE(w->Terminated());
  test::FakeFlashHost* player = host->last;
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(Peek(*w).flash.FlashPlaying);
  // A frame of 11000 by 8000 twips, 20 to the pixel, is 550 by 400 pixels, and the panel is one
  // pixel larger each way. It is centred with halves rounded down: 512 - 275 = 237 and 384 - 200 =
  // 184.
  EXPECT_EQ(Controls(*w).PanelDisplay->geometry(), QRect(237, 184, 551, 401));
  EXPECT_TRUE(Controls(*w).PanelDisplay->isVisibleTo(w.get()));
  EXPECT_FALSE(Controls(*w).PanelDisplay->isEnabled())
      << "with exit on mouse move the movie takes no input";
  EXPECT_EQ(
      (std::array{player->geometry.x, player->geometry.y, player->geometry.w, player->geometry.h}),
      (std::array{0, 0, 551, 401}))
      << "the player fills the panel";
  EXPECT_TRUE(player->visible && player->playing);
  EXPECT_FALSE(player->menu);
  // Just the part after the last slash is compared, so the folder the movie was written to does
  // not matter.
  EXPECT_EQ(QString::fromStdString(player->movie).section('/', -1), "SSIMG.swf");
  // Behind the movie: the background, shown at once.
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(5, 5), qRgb(0, 0, 255));
  // The two fields part here: the movie is the shown item, but no picture is on show.
  EXPECT_EQ(Peek(*w).loader.ShownPicture, -1);
  EXPECT_EQ(Peek(*w).loader.ShownItem, 0);
}

// The movie's window belongs to another program: what it takes reaches the
// show's exit filter through the host, as input to the show's own windows.
TEST_F(FlashWindow, PointerInputTheMovieTakesGoesThroughTheExitFilter) {
  fake.desktop->cursor = QPoint(100, 100);
  PackageContent c = MovieShow(10);
  c.header.exitOnMouseButton = true;  // a move only shows the cursor
  auto w = Start(c);
  w->show();
  test::FakeFlashHost* player = host->last;
  ASSERT_TRUE(player && player->OnInput);
  const int hidden = fake.desktop->cursorCounter;
  // OnInput passes the kind of input without a position, so the desktop's cursor must already have
  // moved, here 40 pixels from where it was at the start.
  fake.desktop->cursor = QPoint(140, 100);
  player->OnInput(FlashInput::PointerMove);
  EXPECT_EQ(fake.desktop->cursorCounter, hidden + 1) << "the move over the movie was seen";
  EXPECT_TRUE(w->isVisible());
  player->OnInput(FlashInput::LeftButton);
  EXPECT_FALSE(w->isVisible()) << "a click on the movie ends the show";
}

// A duration of 0 falls back to the header's 7 seconds. Negative ones give a whole day, 24 * 60 *
// 60 * 1000 = 86'400'000 ms, which leaves it to the end watch to move the show on. -5 acts like
// -1, while -2 has no watch and keeps its day even after the movie has stopped.
TEST_F(FlashWindow, DisplayTimeAndEndWatchFollowTheDuration) {
  struct Case {
    int32_t duration;
    int intervalMs;
    bool endWatch;
  };
  const Case cases[] = {{10, 10'000, true},
                        {0, 7'000, true},
                        {-1, 86'400'000, true},
                        {-5, 86'400'000, true},
                        {-2, 86'400'000, false}};
  for (const Case& k : cases) {
    // One host serves the windows of all the cases, so its clock goes back to 0; otherwise the
    // time added by the previous case's 20 watches would carry over.
    host->state->nowMs = 0;
    host->state->playForMs = 500;
    auto w = Start(MovieShow(k.duration));
    ASSERT_TRUE(Peek(*w).flash.FlashPlaying) << k.duration;
    EXPECT_EQ(Peek(*w).Timer.Interval(), k.intervalMs) << k.duration;
    EXPECT_TRUE(Peek(*w).Timer.Enabled());
    EXPECT_EQ(Peek(*w).flash.FlashTimer.Enabled(), k.endWatch) << k.duration;
    // Long after the movie stopped by itself, only a watched item moves on.
    for (int i = 0; i < 20; ++i) Watch(*w);
    EXPECT_EQ(Peek(*w).Timer.Interval(), k.endWatch ? 1 : k.intervalMs) << k.duration;
  }
}

TEST_F(FlashWindow, AMovieThatStopsAfterThreeSecondsMovesTheShowOnWithinOneWatch) {
  host->state->playForMs = 3000;
  auto w = Start(MovieShow(10));
  ASSERT_TRUE(Peek(*w).flash.FlashPlaying);
  test::FakeFlashHost* player = host->last;
  // Each pass leaves the clock at t, so the loop covers the periods that end before 3000 ms, and
  // the one watch after it reaches the stop.
  for (int t = kFlashTimerMs; t < 3000; t += kFlashTimerMs) {
    ASSERT_TRUE(Watch(*w));
    ASSERT_EQ(Peek(*w).Timer.Interval(), 10'000) << "still playing at " << t << " ms";
  }
  ASSERT_TRUE(Watch(*w));  // 3000 ms: stopped
  // The watch does not change the item itself. It cuts the display timer to 1 ms, and that timer's
  // next tick closes the movie.
  EXPECT_EQ(Peek(*w).Timer.Interval(), 1);
  EXPECT_TRUE(Peek(*w).Timer.Enabled());
  EXPECT_TRUE(Peek(*w).flash.FlashTimer.Enabled()) << "the watch stays on until the close";

  // The tick closes the movie and shows the picture.
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_FALSE(Peek(*w).flash.FlashPlaying);
  EXPECT_FALSE(Peek(*w).flash.FlashTimer.Enabled());
  EXPECT_FALSE(Controls(*w).PanelDisplay->isVisibleTo(w.get()));
  EXPECT_EQ(player->movie, "none") << "the file is released";
  EXPECT_FALSE(player->visible || player->playing);
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(160, 120), qRgb(255, 0, 0));
  // The shortened interval must not stick: the picture gets the header's 7 seconds, or it would
  // vanish after 1 ms.
  EXPECT_EQ(Peek(*w).Timer.Interval(), 7000);
}

// With the picture removed, the tick has no other item to go to and opens the same movie again.
// The start creates one player and the two rounds bring the count to 2 and 3. The duration of -1
// keeps the display time itself from ending the movie.
TEST_F(FlashWindow, ASingleMovieIsLoadedAgainWheneverItEnds) {
  host->state->playForMs = 1000;
  PackageContent c = MovieShow(-1);
  c.items.pop_back();
  auto w = Start(c);
  ASSERT_TRUE(Peek(*w).Timer.Enabled()) << "one Flash item keeps the timer";
  for (int round = 1; round <= 2; ++round) {
    for (int i = 0; i < 10; ++i) Watch(*w);
    ASSERT_EQ(Peek(*w).Timer.Interval(), 1);
    ASSERT_TRUE(Peek(*w).Timer.Fire());
    EXPECT_TRUE(Peek(*w).flash.FlashPlaying);
    EXPECT_TRUE(host->last->playing);
    EXPECT_EQ(host->state->created, 1 + round) << "a new player for every showing";
    EXPECT_TRUE(Peek(*w).Timer.Enabled());
  }
}

TEST_F(FlashWindow, AMovieThatCannotBeReadIsSkippedAndTheShowGoesOn) {
  PackageContent c = MovieShow(10);
  c.items[0] = Movie(10, test::SwfBytes(15, 11000, 8000, true));
  c.items[0].data.bytes.resize(20);  // shorter than header and rectangle
  // The movie is edited as items[0] first, because this insert moves it to index 1 and the red
  // picture to 2. With green as item 0, ShownItem can tell the picture still on show from the
  // movie that failed.
  c.items.insert(c.items.begin(), Picture(Qt::green));
  auto w = Start(c);
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_FALSE(Peek(*w).flash.FlashPlaying);
  EXPECT_FALSE(Controls(*w).PanelDisplay->isVisibleTo(w.get()));
  EXPECT_FALSE(Peek(*w).flash.FlashTimer.Enabled());
  EXPECT_EQ(Peek(*w).loader.ShownItem, 0) << "the failed item is not the shown one";
  EXPECT_TRUE(Peek(*w).Timer.Enabled());
  // The failed movie used up one tick without being shown; the timer stayed on, and this second
  // tick reaches the red picture.
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(160, 120), qRgb(255, 0, 0));
}

TEST_F(FlashWindow, AFlashSectionCreatesTheFirstPlayerHiddenWithoutItsMenu) {
  PackageContent c = MovieShow(10);
  // A picture is the sole item, so the one player counted below must come from the Flash section
  // and not from showing a movie.
  c.items = {Picture(Qt::red)};
  c.flashControl = Bytes(64, 0x4D);
  auto w = Start(c);
  ASSERT_FALSE(w->Terminated());
  ASSERT_EQ(host->state->created, 1);
  EXPECT_FALSE(host->last->visible);
  EXPECT_FALSE(host->last->menu);
  EXPECT_FALSE(Peek(*w).flash.FlashPlaying);
}

TEST_F(FlashWindow, WithoutAFlashPlayerAFlashSectionEndsTheProgramWithTheMessage) {
  host->state->available = false;
  PackageContent c = MovieShow(10);
  c.flashControl = Bytes(64, 0x4D);
  const std::string withSection = dir.File("flash.exe");
  test::WritePackagedFile(withSection, c);
  // The two files differ in nothing but the Flash section, so it has to be cleared after the first
  // is written and before the second.
  c.flashControl.clear();
  const std::string without = dir.File("plain.scr");
  test::WritePackagedFile(without, c);

  auto w = CreateMainWindow(Bundle(), QString::fromStdString(withSection), {}, {});
  EXPECT_EQ(w, nullptr);
  ASSERT_EQ(fake.messages->shown.size(), 1u) << "nothing was registered and nothing else said";
  EXPECT_EQ(fake.messages->shown[0].text, kFlashNotFoundText);
  EXPECT_EQ(fake.messages->shown[0].caption, "Screen Saver");
  EXPECT_EQ(fake.messages->shown[0].icon, MessageBoxes::Icon::Warning);
  EXPECT_EQ(fake.desktop->cursorCounter, 0) << "the cursor comes back";
  EXPECT_FALSE(fake.desktop->screenSaverRunning);
  // The install step also reports failure when called on its own. Whatever it adds to the messages
  // is cleared below, so the plain show starts with an empty list.
  EXPECT_FALSE(InstallFlashControl(QString::fromStdString(withSection), true, *fake.messages));

  // Without a Flash section nobody asks for a player: the show runs and
  // its movies are skipped.
  fake.messages->shown.clear();
  auto plain = CreateMainWindow(Bundle(), QString::fromStdString(without), {"/s"}, {});
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(fake.messages->shown.empty());
  EXPECT_FALSE(Peek(*plain).flash.FlashPlaying);
}

}  // namespace
}  // namespace saver
