// Running under the desktop's screensaver daemons: which command lines and
// environments select which mode, and what the show leaves to the daemon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <map>

#include "app/run_mode.h"
#include "app/show_reading.h"
#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/window_access.h"
#include "support/window_fixture.h"
#include "ui/stored_settings.h"

namespace saver {
namespace {

// Each row is one call of ChooseRunMode: args, file and env are what goes in, the other three
// fields are what must come out. A window of {} means no window was found, which is not the same
// as a window numbered 0.
struct RunModeCase {
  std::vector<std::string> args;
  const char* file;
  const char* env;  // $XSCREENSAVER_WINDOW, null when unset
  RunMode mode;
  std::optional<std::uint64_t> window;
  // Options that were passed over, in command-line order. An option and its separate value make
  // one entry, such as "--seconds 0", while the "=" form is kept as it was typed.
  std::vector<std::string> ignored;
};

TEST(RunModeChoice, CommandLinesAndEnvironment) {
  // The file name is judged first, then the switches, then the environment. Window numbers may be
  // hexadecimal or decimal: 0x400007 and 4194311 are the same window, and an id on the command
  // line beats the variable (0x99 in one row).
  const std::vector<RunModeCase> cases = {
      {{"/s"}, "a.scr", nullptr, RunMode::MainSaver, {}, {}},
      {{"-S"}, "a.scr", nullptr, RunMode::MainSaver, {}, {}},
      {{"/p", "1234"}, "a.scr", nullptr, RunMode::Preview, {}, {}},
      {{"/c:99"}, "a.scr", nullptr, RunMode::ConfigBox, {}, {}},
      {{"/a", "5"}, "a.scr", nullptr, RunMode::PasswordSet, {}, {}},
      {{}, "a.scr", nullptr, RunMode::ConfigBox, {}, {}},
      // A copy named *.exe is a presentation whatever it is told.
      {{"--root"}, "Show.EXE", "0x400007", RunMode::Presentation, {}, {}},
      {{}, "show.exe", "0x400007", RunMode::Presentation, {}, {}},
      // -root draws into the daemon's window, or full screen without one.
      {{"-root"}, "a.scr", nullptr, RunMode::Hack, std::nullopt, {}},
      {{"--root"}, "a.scr", "0x400007", RunMode::Hack, 0x400007, {}},
      {{"-window-id", "0x1a00003"}, "a.scr", nullptr, RunMode::Hack, 0x1a00003, {}},
      {{"--window-id", "4194311"}, "a.scr", "0x99", RunMode::Hack, 4194311, {}},
      {{"--window-id=0X2C"}, "a.scr", nullptr, RunMode::Hack, 0x2c, {}},
      // A daemon's window alone, no switch: xsecurelock's way.
      {{}, "a.scr", "0x400007", RunMode::Hack, 0x400007, {}},
      {{"--seconds", "9"}, "a.scr", "4194311", RunMode::Hack, 4194311, {}},
      // A Windows switch keeps its meaning whatever the environment says.
      {{"/s"}, "a.scr", "0x400007", RunMode::MainSaver, {}, {}},
      {{"-c"}, "a.scr", "0x400007", RunMode::ConfigBox, {}, {}},
      {{"/p", "77"}, "a.scr", "0x400007", RunMode::Preview, {}, {}},
      // Daemons pass options of their own: ignored, and said so.
      {{"--root", "-fps", "--mono", "--seconds", "0"},
       "a.scr",
       nullptr,
       RunMode::Hack,
       std::nullopt,
       {"-fps", "--mono", "--seconds 0"}},
      {{"--root", "--order", "backwards", "--effect-speed=11"},
       "a.scr",
       nullptr,
       RunMode::Hack,
       std::nullopt,
       {"--order backwards", "--effect-speed=11"}},
      {{"-window-id", "zz"}, "a.scr", nullptr, RunMode::Hack, std::nullopt, {"-window-id zz"}},
  };
  for (const RunModeCase& c : cases) {
    std::string shown = c.file + std::string(":");
    for (const auto& a : c.args) shown += " " + a;
    // env is null in many rows, and appending a null pointer to a std::string is undefined, so it
    // is tested first.
    if (c.env) shown += std::string(" env=") + c.env;
    SCOPED_TRACE(shown);
    const RunModeChoice r = ChooseRunMode(c.args, c.file, c.env);
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.window, c.window);
    // Compared in every row, so the rows with an empty list also prove that a good option, such as
    // "--seconds 9" beside a daemon's window, is not reported as ignored.
    EXPECT_EQ(r.ignored, c.ignored);
  }
}

// Mixes one and two dashes, and values given as the next word or after "=", since all these
// spellings must be read alike.
TEST(RunModeChoice, OverridesForOneRun) {
  const RunModeChoice r = ChooseRunMode({"--root", "--seconds", "12", "-effect-speed", "3",
                                         "--order=shuffle", "--mute", "-reduce-motion"},
                                        "a.scr", nullptr);
  ASSERT_EQ(r.mode, RunMode::Hack);
  EXPECT_EQ(r.overrides.seconds, 12);
  EXPECT_EQ(r.overrides.effectSpeed, 3);
  EXPECT_EQ(r.overrides.displayOrder, kOrderShuffle);
  EXPECT_TRUE(r.overrides.mute);
  EXPECT_TRUE(r.overrides.reduceMotion);
  EXPECT_TRUE(r.ignored.empty());
  const RunModeChoice plain = ChooseRunMode({"--root", "--order", "random"}, "a.scr", nullptr);
  EXPECT_EQ(plain.overrides.displayOrder, kOrderRandom);
  EXPECT_FALSE(plain.overrides.seconds || plain.overrides.effectSpeed || plain.overrides.mute ||
               plain.overrides.reduceMotion);
  // Outside hack mode the options mean nothing.
  const RunModeChoice s = ChooseRunMode({"/s", "--seconds", "12"}, "a.scr", nullptr);
  EXPECT_EQ(s.mode, RunMode::MainSaver);
  EXPECT_FALSE(s.overrides.seconds);
}

// The options replace their own stored values in the header and nothing
// else; an option left out leaves its value alone.
TEST(RunModeChoice, OverridesReplaceTheirStoredValuesOnly) {
  // The stored values differ from those of the options below, so each replacement shows. loopMusic
  // has no option and stands for the settings that must come through untouched.
  PackageHeader stored;
  stored.secondsPerItem = 5;
  stored.effectSpeed = 4;
  stored.loopMusic = true;
  PackageHeader h = stored;
  ApplyHackOverrides(ChooseRunMode({"--root", "--seconds", "12", "--effect-speed", "3", "--order",
                                    "shuffle", "--mute", "--reduce-motion"},
                                   "a.scr", nullptr)
                         .overrides,
                     h);
  // Built from stored and not from h, so a change to a field beyond these four fails the
  // comparison. --reduce-motion is passed too, yet no header field is expected to change for it.
  PackageHeader expected = stored;
  expected.secondsPerItem = 12;
  expected.effectSpeed = 3;
  expected.displayOrder = kOrderShuffle;
  expected.muteSounds = true;
  EXPECT_EQ(h, expected);

  // Muting works in one direction only: a stored mute survives a command line without the option.
  stored.muteSounds = true;
  h = stored;
  ApplyHackOverrides(ChooseRunMode({"--root"}, "a.scr", nullptr).overrides, h);
  EXPECT_EQ(h, stored) << "no -mute does not unmute";
}

// A number option takes exactly what the panel offers for its value.
TEST(RunModeChoice, NumberOptionsTakeThePanelsRange) {
  const std::map<HackOption, const char*> options = {{HackOption::Seconds, "--seconds"},
                                                     {HackOption::EffectSpeed, "--effect-speed"}};
  int checked = 0;
  for (const StoredSetting& row : StoredSettingTable()) {
    const auto option = options.find(row.hack);
    if (option == options.end()) continue;
    ++checked;
    // Both ends of the range and the nearest value outside each. For a row of 1 to 10 that would
    // be 0, 1, 10 and 11, of which only 1 and 10 may be taken.
    for (int32_t v : {row.low - 1, row.low, row.high, row.high + 1}) {
      PackageHeader h;
      ApplyHackOverrides(
          ChooseRunMode({"--root", option->second, std::to_string(v)}, "a.scr", nullptr).overrides,
          h);
      // Acceptance is seen indirectly: a refused value leaves the header at its defaults, an
      // accepted one makes it differ. This relies on the default being neither end of the range,
      // or a value rightly accepted would change nothing and fail here.
      EXPECT_EQ(h != PackageHeader{}, v >= row.low && v <= row.high) << option->second << " " << v;
    }
  }
  // Without this count, a table in which no row matched would skip the whole loop and pass.
  EXPECT_EQ(checked, int(options.size())) << "every number option has its row";
}

// --help and --version end the player before any mode is chosen.
TEST(RunModeChoice, HelpAndVersion) {
  // Only the two-dash spellings count. After --on-idle the next word is taken as that option's
  // value, so a --help there is no request for help.
  const struct {
    std::vector<std::string> args;
    const char* file;
    const char* begins;  // null: the player runs
  } cases[] = {
      {{"--help"}, "a.scr", "usage: saver"},
      {{"/s", "--version"}, "a.scr", "saver "},
      {{"--root", "--seconds", "9", "--help"}, "a.scr", "usage: saver"},
      {{"--on-idle", "--help"}, "a.scr", nullptr},
      {{"-help"}, "a.scr", nullptr},
      {{"-version"}, "a.scr", nullptr},
      {{"/s"}, "a.scr", nullptr},
      {{}, "a.scr", nullptr},
      // A presentation reads no command line.
      {{"--help"}, "Show.EXE", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> text = HelpOrVersionText(c.args, c.file);
    const std::string what = ::testing::PrintToString(c.args) + " " + c.file;
    // Has to stop the test: past this point a text implies that begins is not null, which the
    // rfind below needs.
    ASSERT_EQ(text.has_value(), c.begins != nullptr) << what;
    if (text) {
      // Searching backwards from position 0 can match only at the very start, so 0 means "begins
      // with" and anything else gives npos.
      EXPECT_EQ(text->rfind(c.begins, 0), 0u) << what << "\n" << *text;
    }
  }
}

// The "0x" prefix may be in either case and selects hexadecimal: 0XfF is 15 * 16 + 15 = 255.
// Without it the text is decimal.
TEST(RunModeChoice, WindowIds) {
  EXPECT_EQ(ParseWindowId("0x400007"), 0x400007u);
  EXPECT_EQ(ParseWindowId("0XfF"), 255u);
  EXPECT_EQ(ParseWindowId("4194311"), 4194311u);
  // The whole text must be digits. "-5" and " 7" are here because strtoull would accept them, and
  // the last entry because it is larger than 64 bits can hold (about 1.8e19).
  for (const char* bad : {"", "0x", "x12", "12z", "-5", "0x-1", " 7", "99999999999999999999"})
    EXPECT_EQ(ParseWindowId(bad), std::nullopt) << '"' << bad << '"';
}

// Runs a real window against a fake desktop that has two monitors and a host window of a size of
// its own. Each test starts the show with a command line and then reads what the fake recorded.
class HackWindow : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Side by side these make 640 x 240, the area expected when the show covers the root window.
    fake.desktop->monitors = {QRect(0, 0, 320, 240), QRect(320, 0, 320, 240)};
    // Matches neither a monitor nor the whole desktop, so a picture composed at 200 x 150 can only
    // have taken its size from the host window.
    fake.desktop->parentSize = QSize(200, 150);
    // The variable belongs to the whole process. One inherited from the session that runs the
    // tests would put a plain start into hack mode, so a test that wants it sets it after this.
    qunsetenv("XSCREENSAVER_WINDOW");
  }
  void TearDown() override { qunsetenv("XSCREENSAVER_WINDOW"); }
  void BeforeCreate(TSSWindow& w) override {
    w.OnClosed = [this] { ++closes; };
  }
  std::string Show(const PackageContent& c) { return WriteShow(c, "hack.scr"); }
  static PackageContent TwoPictures() {
    PackageContent c;
    c.strings.title() = "Hack";
    // The package has an exit address and a banner, so when neither appears it is the way the show
    // ended that held them back.
    c.strings.all[PackageStrings::ExitUrl] = "https://example.org/bye";
    c.header.secondsPerItem = 4;
    c.header.sizeMode = 1;
    // Every kind of input may end this show by its own settings. A window that stays open after a
    // key, a move and a click therefore stays because of its mode.
    c.header.exitOnMouseMove = c.header.exitOnMouseButton = c.header.exitOnKeyboard =
        c.header.exitOnEscape = true;
    c.exitBanner = test::SolidPng(50, 40, Qt::yellow);
    c.header.exitBannerExt = ".PNG";
    // Red first, then blue: one pixel is enough to tell which item is on screen.
    for (QColor col : {QColor(Qt::red), QColor(Qt::blue)}) {
      PackageContent::Item it;
      it.record.extension = ".PNG";
      it.data = {test::SolidPng(40, 30, col), true};
      c.items.push_back(it);
    }
    return c;
  }
  // Counts the calls of OnClosed, which lets a test tell "closed once" from "not closed" and from
  // "closed twice".
  int closes = 0;
};

TEST_F(HackWindow, DrawsIntoTheDaemonsWindowAndLeavesInputAndTheEndToIt) {
  qputenv("XSCREENSAVER_WINDOW", "0x400007");
  // Placed under the show's title. It must win over the package's own 4 seconds, which the timer
  // check below confirms with 7 * 1000 ms.
  fake.settings->Key("Hack")["Seconds"] = int32_t(7);  // chosen in the configuration
  auto w = Start(Show(TwoPictures()), {"--root", "--effect-speed", "2"});
  int banners = 0;
  // Replacing the modal runner counts any dialog and keeps it from blocking the test.
  w->RunModal = [&](QDialog&) { ++banners; };
  ASSERT_FALSE(w->Terminated());
  EXPECT_TRUE(Peek(*w).flags.HackMode && Peek(*w).flags.FullScreenMode);
  EXPECT_EQ(fake.desktop->parentedInto, 0x400007u);
  EXPECT_EQ(Controls(*w).Image32->bitmap().size(), QSize(200, 150))
      << "composed at the window's size";
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(100, 75), qRgb(255, 0, 0));
  EXPECT_EQ(Peek(*w).Timer.Interval(), 7000) << "stored settings apply";
  EXPECT_EQ(Peek(*w).package.header.effectSpeed, 2) << "the option overrides for this run";
  EXPECT_EQ(Peek(*w).monitors.SecondMonitorWindow(), nullptr) << "one process per window";
  w->show();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(w->windowHandle(), &key);
  // The fake cursor is moved together with the event, so both sources of the position agree.
  fake.desktop->cursor = QPoint(100, 100);
  QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), QPointF(100, 100), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w->windowHandle(), &move);
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w->windowHandle(), &click);
  EXPECT_TRUE(w->isVisible()) << "keys and the mouse are the daemon's";
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(Controls(*w).PresPanel->isVisible());
  // The only thing here that may end the show. Up to this call closes must be 0, after it exactly
  // 1.
  w->EndBySignal();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(banners, 0);
  EXPECT_TRUE(fake.desktop->opened.isEmpty()) << "no exit address";
  // The value planted through Key() at the start does not appear in the log, so an empty log
  // speaks for the run alone.
  EXPECT_TRUE(fake.settings->log.empty()) << "nothing stored";
  EXPECT_EQ(fake.desktop->cursorCounter, 0) << "the cursor is left alone";
  EXPECT_FALSE(fake.desktop->screenSaverRunning) << "no inhibit";
  EXPECT_FALSE(fake.desktop->printScreenBlocked);
  EXPECT_EQ(fake.desktop->passwordChecks, 0);
}

// Three layers meet here: the package says 4 seconds, the stored setting 7 and the option 11. The
// option wins, giving 11000 ms.
TEST_F(HackWindow, OptionsOverrideTheStoredSettingsForTheRunOnly) {
  fake.settings->Key("Hack")["Seconds"] = int32_t(7);
  fake.settings->Key("Hack")["DisplayOrder"] = int32_t(0);
  auto w = Start(Show(TwoPictures()),
                 {"-window-id", "0x51", "--seconds", "11", "--order", "random", "--mute"});
  ASSERT_TRUE(Peek(*w).flags.HackMode);
  EXPECT_EQ(Peek(*w).Timer.Interval(), 11000);
  EXPECT_EQ(Peek(*w).package.header.displayOrder, kOrderRandom);
  EXPECT_TRUE(Peek(*w).package.header.muteSounds);
  // Closed before the settings are looked at, so that anything written at the end of a run would
  // be caught as well.
  w->close();
  EXPECT_TRUE(fake.settings->log.empty());
  EXPECT_EQ(std::get<int32_t>(fake.settings->Key("Hack").at("Seconds")), 7);
}

TEST_F(HackWindow, RootWithoutADaemonWindowCoversTheRootWindow) {
  auto w = Start(Show(TwoPictures()), {"-root"});
  ASSERT_TRUE(Peek(*w).flags.HackMode);
  // SetUp removed the variable and -root names no window, so there is nothing to be parented into.
  EXPECT_EQ(fake.desktop->parentedInto, 0u);
  EXPECT_EQ(w->geometry(), QRect(0, 0, 640, 240));
  EXPECT_EQ(Controls(*w).Image32->bitmap().size(), QSize(640, 240));
}

TEST_F(HackWindow, ADamagedPackageShowsItsTextInTheWindowAndStays) {
  const std::string file = dir.File("bad.scr");
  // The file holds these bytes alone, with no show written into it, so reading the package fails.
  WriteFileBytes(file, test::FakePlayerBytes(4000));
  auto w = Start(file, {"-window-id", "0x51"});
  EXPECT_FALSE(w->Terminated()) << "a hack that exits is started again and again";
  EXPECT_TRUE(fake.messages->shown.empty()) << "no message box over a daemon's window";
  // isVisibleTo asks about the label relative to the window, so the answer does not depend on the
  // window itself being on screen.
  EXPECT_TRUE(Controls(*w).PrImage->isVisibleTo(w.get()));
  EXPECT_EQ(Controls(*w).PrImage->text().toStdString(), std::string(kReadDataFailureText));
  EXPECT_EQ(closes, 0);
}

TEST_F(HackWindow, TheWindowFollowsItsHostAndEndsWithIt) {
  auto w = Start(Show(TwoPictures()), {"--window-id=81"});
  ASSERT_TRUE(Peek(*w).HostWatchTimer.Enabled());
  fake.desktop->parentSize = QSize(300, 100);
  // Fired by hand, so the test need not wait for real time to pass before the window looks at its
  // host again.
  ASSERT_TRUE(Peek(*w).HostWatchTimer.Fire());
  EXPECT_EQ(w->size(), QSize(300, 100));
  EXPECT_EQ(Controls(*w).Image32->bitmap().size(), QSize(300, 100));
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  Peek(*w).transition.SkipRequested = true;  // no need to watch the transition
  while (Peek(*w).transition.TransitionRunning) QCoreApplication::processEvents();
  // The bottom right pixel of 300 x 100. At the former width of 200 it would lie outside the
  // surface.
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(299, 99), qRgb(0, 0, 255))
      << "the next item is composed at the new size";
  fake.desktop->parentDestroyed = true;
  Peek(*w).HostWatchTimer.Fire();
  EXPECT_EQ(closes, 1);
}

TEST_F(HackWindow, APreviewEndsWhenItsHostWindowGoes) {
  auto w = Start(Show(TwoPictures()), {"/p", "77"});
  ASSERT_TRUE(Peek(*w).flags.PreviewMode);
  ASSERT_TRUE(Peek(*w).HostWatchTimer.Enabled());
  // The first firing finds the host alive and must change nothing; only the second, after the host
  // is gone, may close the preview.
  Peek(*w).HostWatchTimer.Fire();
  EXPECT_EQ(closes, 0);
  fake.desktop->parentDestroyed = true;
  Peek(*w).HostWatchTimer.Fire();
  EXPECT_EQ(closes, 1);
}

TEST_F(HackWindow, ASignalDuringATransitionClosesWithoutTheBannerOrAddress) {
  PackageContent c = TwoPictures();
  c.header.effectSpeed = 1;
  c.strings.all[PackageStrings::DefaultEffects] = "5";
  // An ordinary full-screen run, not hack mode, so leaving out the banner and the address has to
  // come from EndBySignal itself.
  auto w = Start(Show(c), {"/s"});
  int banners = 0;
  w->RunModal = [&](QDialog&) { ++banners; };
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  // If no transition were running here, the checks after the signal would prove nothing.
  ASSERT_TRUE(Peek(*w).transition.TransitionRunning);
  w->EndBySignal();
  // Checked with no event processing in between, so the transition must have ended by the time
  // EndBySignal returns.
  EXPECT_FALSE(Peek(*w).transition.TransitionRunning) << "the worker is stopped and joined";
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(banners, 0);
  EXPECT_TRUE(fake.desktop->opened.isEmpty());
}

}  // namespace
}  // namespace saver
