// The idle watcher's decisions against a scripted idle source and a fake
// child show; the command line that selects it; and the start point of the
// mouse-move threshold where only events tell the pointer's position.
#include "app/idle_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include "app/run_mode.h"
#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "support/fake_show.h"
#include "support/gui_app.h"
#include "support/test_files.h"

namespace saver {
namespace {

class ScriptedSource : public IdleSource {
 public:
  QString Name() const override { return "scripted"; }
  void Watch(int s, std::function<void()> i, std::function<void()> a) override {
    seconds = s;
    idle = std::move(i);
    active = std::move(a);
  }
  bool Inhibited() override { return inhibited; }
  int seconds = 0;
  bool inhibited = false;
  std::function<void()> idle, active;
};

TEST(IdleWatcher, PlaysTheShowWhenIdleUnlessInhibitedAndWaitsAgainAfterIt) {
  ScriptedSource source;
  test::FakeShow show;
  IdleWatcher watcher(source, show, "/home/u/show", 300);
  watcher.Start();
  EXPECT_EQ(source.seconds, 300);
  EXPECT_EQ(show.starts, 0) << "nothing before the desktop says idle";

  source.idle();
  ASSERT_EQ(show.starts, 1);
  EXPECT_EQ(show.program, "/home/u/show");
  EXPECT_EQ(show.arguments, QStringList{"/s"});
  EXPECT_EQ(show.environment, QStringList{QString(kIdleWatcherVariable) + "=1"})
      << "the show leaves the desktop's own idle schedule alone";
  source.idle();
  EXPECT_EQ(show.starts, 1) << "one show at a time";

  // Input ends the show; the desktop saw it too and reports activity.
  source.active();
  show.Exit();
  EXPECT_EQ(show.starts, 1);
  source.idle();
  EXPECT_EQ(show.starts, 2) << "the next idle time plays it again";
  show.Exit();

  // A video asks the desktop to stay awake: no show, until it lets go.
  source.active();
  source.inhibited = true;
  source.idle();
  EXPECT_EQ(show.starts, 2);
  source.inhibited = false;
  source.OnInhibitorsChanged();
  EXPECT_EQ(show.starts, 3) << "the inhibitor went while the user was still away";
  show.Exit();
  source.active();
  source.OnInhibitorsChanged();
  EXPECT_EQ(show.starts, 3) << "not once the user is back";

  source.idle();
  ASSERT_TRUE(show.Running());
  watcher.End();
  EXPECT_EQ(show.endsAsked, 1) << "the watcher's end takes its show along";
  source.idle();
  EXPECT_FALSE(show.Running()) << "and starts none after it";
}

TEST(RunModeChoice, TheIdleWatcherOption) {
  const struct {
    std::vector<std::string> args;
    const char* file;
    RunMode mode;
    std::optional<int32_t> seconds;
  } cases[] = {
      {{"--on-idle", "300"}, "a.scr", RunMode::IdleWatch, 300},
      {{"-on-idle", "2"}, "a", RunMode::IdleWatch, 2},
      {{"--on-idle=45"}, "a.scr", RunMode::IdleWatch, 45},
      {{"--root", "--on-idle", "9"}, "a.scr", RunMode::IdleWatch, 9},
      {{"--on-idle", "0"}, "a.scr", RunMode::IdleWatch, std::nullopt},
      {{"--on-idle", "soon"}, "a.scr", RunMode::IdleWatch, std::nullopt},
      {{"--on-idle", "-5"}, "a.scr", RunMode::IdleWatch, std::nullopt},
      {{"--on-idle"}, "a.scr", RunMode::IdleWatch, std::nullopt},
      {{"--on-idle", "5", "--on-idle", "7"}, "a.scr", RunMode::IdleWatch, 5},
      {{"--on-idle", "5", "--on-idle"}, "a.scr", RunMode::IdleWatch, 5},
      {{"--on-idle", "--help"}, "a.scr", RunMode::IdleWatch, std::nullopt},
      // "=" joins the value to the two-dash spelling only.
      {{"-on-idle=5"}, "a.scr", RunMode::ConfigBox, std::nullopt},
      // A presentation ignores its command line.
      {{"--on-idle", "300"}, "show.exe", RunMode::Presentation, std::nullopt},
  };
  for (const auto& c : cases) {
    const RunModeChoice r = ChooseRunMode(c.args, c.file, nullptr);
    EXPECT_EQ(r.mode, c.mode) << c.args.back();
    EXPECT_EQ(r.idleSeconds, c.seconds) << c.args.back();
  }
}

// Under Wayland the pointer's position is known once it first moves over
// one of our windows: that position is where the threshold counts from.
TEST(WaylandPointer, TheFirstReportedPositionIsTheStartPoint) {
  test::GuiApp();
  test::TempDir dir;
  PackageContent c;
  c.header.exitOnMouseMove = true;
  PackageContent::Item it;
  it.record.extension = ".PNG";
  it.data = {test::SolidPng(40, 30, Qt::red), true};
  c.items = {it};
  const std::string file = dir.File("p.scr");
  test::WritePackagedFile(file, c);
  FakePlatform fake;
  fake.desktop->pointerOnlyFromEvents = true;
  fake.desktop->cursor = QPoint(900, 900);  // what a client is told before: nothing useful
  TSSWindow w(fake.Bundle(), QString::fromStdString(file), {"/s"});
  w.FormCreate();
  w.show();
  auto move = [&](int x, int y) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w.windowHandle(), &e);
  };
  move(300, 200);
  EXPECT_TRUE(w.isVisible()) << "the first position is the reference, not a move";
  move(305, 195);
  EXPECT_TRUE(w.isVisible()) << "5 pixels from it";
  move(306, 200);
  EXPECT_FALSE(w.isVisible()) << "6 pixels from it";
}

}  // namespace
}  // namespace saver
