// The window with the next picture made ready ahead: every tick shows what a
// load at the tick would have shown, in every order and after Back.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "support/gif_writer.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/wait_for.h"
#include "support/window_access.h"
#include "support/window_fixture.h"

namespace saver {
namespace {

Bytes Encode(const QImage& img, const char* format) { return test::ImageBytes(img, format, 90); }

// The colour runs corner to corner, so a picture that is shifted, cropped or scaled differently
// changes its pixels and fails an exact comparison.
QImage Gradient(int w, int h, QColor from, QColor to) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  p.fillRect(img.rect(), g);
  return img;
}

// Five items: JPEGs and PNGs with captions, flags and a mask, and one GIF,
// which the tick always loads itself.
PackageContent Show(int32_t order) {
  PackageContent c;
  c.strings.title() = "Ahead";
  c.header.secondsPerItem = 5;
  c.header.displayOrder = order;
  c.header.sizeMode = 0;
  c.header.backgroundColor = 0x00402010;
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  for (int i = 0; i < 4; ++i) {
    PackageContent::Item it;
    // Even items are JPEG and odd ones PNG. Only item 3 gets an image flag and only item 1 a mask,
    // so both formats occur with and without an extra.
    it.record.extension = i % 2 ? ".PNG" : ".JPG";
    it.record.captionText = "Item " + std::to_string(i);
    it.record.imageFlags = i == 3 ? 2 : 0;
    it.record.maskIndex = i == 1 ? 0 : -1;
    // Widths are 600, 640, 680 and 720 at the same height, so the pictures differ in proportion as
    // well as colour.
    it.data = {Encode(Gradient(600 + 40 * i, 400, colours[i], Qt::white), i % 2 ? "PNG" : "JPEG"),
               true};
    c.items.push_back(it);
  }
  PackageContent::Item gif;
  gif.record.extension = ".GIF";
  const QByteArray g = test::MakeGif(4, 2, {qRgb(0, 255, 255), qRgb(0, 0, 0)},
                                     {test::GifFrame{{0, 1, 0, 1, 1, 0, 1, 0}}});
  gif.data = {Bytes(g.begin(), g.end()), true};
  // Added after the four pictures, the GIF has index 4; the tests rely on that number to tell it
  // apart.
  c.items.push_back(gif);
  PackageContent::Mask m;
  m.record.maskFormat = 1;
  m.data = {Encode(Gradient(16, 16, Qt::black, Qt::white), "PNG"), true};
  c.masks.push_back(m);
  return c;
}

class PrepareWindow : public test::WindowFixture {
 protected:
  // What a load of `index` at the tick makes of the window's state now.
  QImage LoadedAtTick(TSSWindow& w, int index) {
    // A fresh loader does the reference load, so nothing comes from the picture made ahead. It
    // works from the window's current overlays, frame size and first display's background, so call
    // it after the tick whose result it checks.
    ItemLoader loader;
    loader.overlays = Peek(w).loader.overlays;
    LoadContext ctx;
    ctx.package = &Peek(w).package;
    ctx.programFile = file;
    ctx.frameSize = Controls(w).Image32->bitmap().size();
    ctx.background = &Peek(w).monitors.DisplayBackground(0);
    // A constant in place of chance keeps the reference load repeatable.
    ctx.random = [](int32_t) { return 0; };
    return loader.LoadImage(index, false, ctx).frame;
  }
  // Set this before calling LoadedAtTick, which passes it on as the program file.
  std::string file;
};

TEST_F(PrepareWindow, EveryTickShowsTheItemLoadedAtTheTickInEveryOrderAndAfterBack) {
  for (int32_t order : {kOrderSequential, kOrderRandom, kOrderShuffle}) {
    SCOPED_TRACE(order);
    file = WriteShow(Show(order), "ahead" + std::to_string(order) + ".scr");
    auto w = Start(file);
    ASSERT_FALSE(w->Terminated());
    PrepareAhead& ahead = Peek(*w).state.prepareAhead;
    int prepared = 0;
    for (int tick = 0; tick < 12; ++tick) {
      const bool back = tick == 5 || tick == 9;
      if (back) w->StepBack();  // the guess was the item after this one
      // Read after any step back, so it names the item this tick will really show.
      const int index = Peek(*w).state.sequencer->ItemCounter();
      // Without this wait, whether the picture is ready would depend on how fast the worker runs.
      ahead.WaitIdle();
      const bool ready = ahead.ReadyKey() && ahead.ReadyKey()->index == index;
      EXPECT_EQ(ready, !back && index != 4) << "tick " << tick << " item " << index;
      const int taken = ahead.Taken();
      ASSERT_TRUE(Peek(*w).Timer.Fire());
      // The count rises by one only when the ready picture was the right one; after a step back or
      // for the GIF it must stay put.
      EXPECT_EQ(ahead.Taken(), taken + (ready ? 1 : 0)) << "tick " << tick;
      prepared += ready;
      EXPECT_EQ(Peek(*w).loader.ShownItem, index) << "tick " << tick;
      if (index != 4) {
        EXPECT_EQ(Controls(*w).Image32->bitmap(), LoadedAtTick(*w, index))
            << "tick " << tick << " item " << index;
      }
    }
    // Twelve ticks less the two after a step back leave ten, so this holds with up to four of them
    // landing on the GIF. It guards against a run in which nothing was prepared.
    EXPECT_GE(prepared, 6);
    w->close();
  }
}

TEST_F(PrepareWindow, WhileATransitionPaintsNothingIsMadeItsEndAsksForTheNextItem) {
  PackageContent c = Show(kOrderSequential);
  c.strings.defaultEffects() = std::string(1, char(5));  // a slide
  c.header.effectSpeed = 10;
  file = WriteShow(c, "slide.scr");
  auto w = Start(file);
  w->show();
  PrepareAhead& ahead = Peek(*w).state.prepareAhead;
  // Three ticks show items 1, 2 and 3 and stop short of the GIF, for which no ready key would
  // appear.
  for (int tick = 0; tick < 3; ++tick) {
    const int index = Peek(*w).state.sequencer->ItemCounter();
    ahead.WaitIdle();
    ASSERT_TRUE(ahead.ReadyKey()) << "tick " << tick;
    EXPECT_EQ(ahead.ReadyKey()->index, index);
    const int taken = ahead.Taken();
    ASSERT_TRUE(Peek(*w).Timer.Fire());
    EXPECT_EQ(ahead.Taken(), taken + 1);
    ASSERT_TRUE(Peek(*w).transition.TransitionRunning);
    EXPECT_FALSE(ahead.ReadyKey()) << "asked for only once the transition is over";
    WaitFor([&] { return !Peek(*w).transition.TransitionRunning && Peek(*w).Timer.Enabled(); });
    ASSERT_FALSE(Peek(*w).transition.TransitionRunning);
    // This compares the display surface, not the bitmap, so it must wait until the transition has
    // painted its last frame.
    EXPECT_EQ(Controls(*w).Image32->surface(), LoadedAtTick(*w, index)) << "tick " << tick;
  }
  w->close();
}

TEST_F(PrepareWindow, NothingIsMadeAheadBeforeTheFirstPictureIsOnScreen) {
  file = WriteShow(Show(kOrderSequential), "first.scr");
  auto w = Start(file);
  PrepareAhead& ahead = Peek(*w).state.prepareAhead;
  // Events are pumped for 200 ms, so that a request queued too early would get its chance to run
  // and be noticed.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(ahead.ReadyKey()) << "made before the first picture was painted";
  w->show();
  ASSERT_TRUE(WaitFor([&] { return ahead.ReadyKey().has_value(); }));
  EXPECT_EQ(ahead.ReadyKey()->index, Peek(*w).state.sequencer->ItemCounter());
  w->close();
}

// Closed or only destroyed, the window joins the worker it started before
// its close ends: the close removes the scratch folder the worker writes to.
TEST_F(PrepareWindow, AClosedWindowLeavesNoWorkerBehind) {
  file = WriteShow(Show(kOrderSequential), "close.scr");
  for (int round = 0; round < 5; ++round) {
    // Rounds 1 and 3 close the window before destroying it; rounds 0, 2 and 4 only destroy it.
    const bool closedFirst = round % 2;
    SCOPED_TRACE(closedFirst ? "closed" : "destroyed");
    auto w = Start(file);
    PrepareAhead& ahead = Peek(*w).state.prepareAhead;
    int joins = 0;
    ahead.OnWorkerJoined = [&] { ++joins; };
    // Starting at -1 makes the check below fail too if the close callback never runs.
    int joinsAtClose = -1;
    w->OnClosed = [&] { joinsAtClose = joins; };
    ASSERT_TRUE(Peek(*w).Timer.Fire());  // the next one is being made now
    ASSERT_TRUE(ahead.HasWorker());
    if (closedFirst) {
      w->close();
      EXPECT_FALSE(ahead.HasWorker());
    }
    // The reset runs while the counters captured by the callbacks still exist. After it, `ahead`
    // refers to a destroyed object and must not be used.
    w.reset();
    // Exactly one join either way: destroying a window already closed must not join again.
    EXPECT_EQ(joins, 1);
    EXPECT_EQ(joinsAtClose, 1) << "the worker outlived the close";
  }
}

}  // namespace
}  // namespace saver
