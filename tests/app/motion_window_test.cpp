// The show's motion as a viewer meets it: reduced motion turns every
// transition into the calm crossfade (read from the frame log), and the
// show's own timing never strobes (frames sampled off the display, on a
// clock the test moves as the timers and the frame period would).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <deque>
#include <set>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "support/gif_writer.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/window_access.h"
#include "support/wait_for.h"
#include "support/window_fixture.h"
#include "trans/frame_log.h"

namespace saver {
namespace {

using test::SolidPng;

PackageContent::Item Picture(QColor colour, QSize size = {40, 30}) {
  PackageContent::Item it;
  it.record.extension = ".PNG";
  it.data = {SolidPng(size.width(), size.height(), colour), true};
  return it;
}

PackageContent::Item Video() {
  PackageContent::Item it;
  it.record.extension = ".avi";
  it.data = {test::RandomBytes(300, 7), true};
  return it;
}

class MotionWindow : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The log lives as long as the program; its lines go to a file of ours.
    log = std::tmpfile();
    FrameLog::Enable(log);
  }
  void TearDown() override {
    FrameLog::Enable(nullptr);  // the log outlives our file
    std::fclose(log);
  }
  std::FILE* log = nullptr;
};

// Twenty pictures in random order, every effect at top speed, some items
// with their own effects and speed.
PackageContent RandomShow() {
  PackageContent c;
  c.strings.title() = "Moving";
  c.header.secondsPerItem = 2;
  c.header.displayOrder = 1;
  c.header.effectSpeed = 10;
  c.header.sizeMode = 1;
  std::string all;
  for (int e = 1; e <= 120; ++e) all += char(e);
  c.strings.defaultEffects() = all;
  for (int i = 0; i < 20; ++i) {
    PackageContent::Item it = Picture(QColor::fromHsv(i * 17, 200, 100 + i * 7));
    if (i % 5 == 0) {
      it.record.effects = std::string(1, char(81));  // "Propeller Clockwise"
      it.record.effectSpeed = 9;
    }
    c.items.push_back(it);
  }
  return c;
}

TEST_F(MotionWindow, ReducedMotionFadesEveryTransitionAtTheCalmPace) {
  struct Case {
    const char* name;
    std::optional<int32_t> stored;  // "Motion", none when not stored
    std::optional<bool> gnomeAnimations;
    QStringList args;
    bool reduce;
  };
  const Case cases[] = {
      {"the desktop asks, the setting follows it", std::nullopt, false, {"/s"}, true},
      {"the desktop asks nothing", std::nullopt, true, {"/s"}, false},
      {"always reduce over a desktop that does not ask", kMotionAlwaysReduce, true, {"/s"}, true},
      {"never reduce over a desktop that asks", kMotionNeverReduce, false, {"/s"}, false},
      {"--reduce-motion over never reduce",
       kMotionNeverReduce,
       true,
       {"-window-id", "0x51", "--reduce-motion"},
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fake = FakePlatform();
    fake.desktop->monitors = {QRect(0, 0, 320, 240)};
    if (k.stored) fake.settings->Key("Moving")["Motion"] = *k.stored;
    fake.motion->answers.gnomeAnimations = k.gnomeAnimations;
    auto w = Start(RandomShow(), k.args);
    ASSERT_FALSE(w->Terminated());
    EXPECT_EQ(Peek(*w).state.reduceMotion, k.reduce);
    // Transitions end at once here: the log tells what was asked of them.
    Peek(*w).state.transitionHost->Dispatch = [](PaintTarget&, int32_t) {};
    std::set<int32_t> effects;
    std::set<int32_t> frameCounts;
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(Peek(*w).Timer.Fire()) << i;
      ASSERT_TRUE(WaitFor(
          [&] { return !Peek(*w).transition.TransitionRunning && Peek(*w).Timer.Enabled(); }));
      effects.insert(FrameLog::Active()->Last().effect);
      frameCounts.insert(FrameLog::Active()->Last().frameCount);
    }
    if (k.reduce) {
      EXPECT_EQ(effects, std::set<int32_t>{kCrossfadeEffect});
      EXPECT_EQ(frameCounts, std::set<int32_t>{kCalmFrameCount}) << "one pace, whatever the speed";
    } else {
      EXPECT_GT(effects.size(), 5u) << "the random choice of every effect";
      EXPECT_TRUE(frameCounts.count(FrameCountFor(320, 10)) &&
                  frameCounts.count(FrameCountFor(320, 9)));
    }
    w->close();
    EXPECT_EQ(fake.motion->reads, k.stored && *k.stored != kMotionFollowDesktop ? 0 : 1)
        << "the desktop is asked only when its answer counts";
  }
}

TEST_F(MotionWindow, TheDesktopChangingItsMindDuringTheShowCountsFromTheNextItem) {
  auto w = Start(RandomShow());
  ASSERT_FALSE(Peek(*w).state.reduceMotion);
  ASSERT_TRUE(fake.motion->changed) << "the show watches the desktop";
  Peek(*w).state.transitionHost->Dispatch = [](PaintTarget&, int32_t) {};
  fake.motion->answers.kdeAnimationFactor = 0.0;  // KDE: animations instant
  fake.motion->changed();
  EXPECT_TRUE(Peek(*w).state.reduceMotion);
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  ASSERT_TRUE(
      WaitFor([&] { return !Peek(*w).transition.TransitionRunning && Peek(*w).Timer.Enabled(); }));
  EXPECT_EQ(FrameLog::Active()->Last().effect, kCrossfadeEffect);
  fake.motion->answers.kdeAnimationFactor = 1.0;
  fake.motion->changed();
  EXPECT_FALSE(Peek(*w).state.reduceMotion);
  w->close();
}

TEST_F(MotionWindow, AGifStillAnimatesWithReducedMotion) {
  PackageContent c = RandomShow();
  c.items.resize(2);
  fake.settings->Key("Moving")["Motion"] = kMotionAlwaysReduce;
  PackageContent::Item gif;
  gif.record.extension = ".GIF";
  const QByteArray g = test::MakeGif(
      4, 2, {qRgb(255, 0, 0), qRgb(0, 0, 255)},
      {test::SolidGifFrame(4, 2, 0, 100), test::SolidGifFrame(4, 2, 1, 100)}, 0);
  gif.data = {Bytes(g.begin(), g.end()), true};
  c.items.push_back(gif);
  c.header.displayOrder = 0;
  auto w = Start(c);
  Peek(*w).state.transitionHost->Dispatch = [](PaintTarget&, int32_t) {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Peek(*w).Timer.Fire());
    ASSERT_TRUE(WaitFor(
        [&] { return !Peek(*w).transition.TransitionRunning && Peek(*w).Timer.Enabled(); }));
  }
  EXPECT_EQ(FrameLog::Active()->Last().effect, kCrossfadeEffect);
  EXPECT_TRUE(WaitFor([&] { return Peek(*w).loader.gif.GifTimer.Enabled(); }))
      << "its frames are content";
  w->close();
}

struct Sample {
  int64_t ms;
  double luminance;  // relative luminance, 0 ... 1
  double red = 0;    // WCAG's saturated red measure
};

// A frame as WCAG's flash rules see it, over the whole screen: its relative
// luminance, and its saturated red ((R - G - B) x 320 where red makes up
// 80 % or more of a pixel).
Sample Measure(int64_t ms, const QImage& frame) {
  auto linear = [](int c) {
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  double luminance = 0, red = 0;
  int n = 0;
  for (int y = 0; y < frame.height(); y += 4)
    for (int x = 0; x < frame.width(); x += 4, ++n) {
      const QRgb p = frame.pixel(x, y);
      const double r = linear(qRed(p)), g = linear(qGreen(p)), b = linear(qBlue(p));
      luminance += 0.2126 * r + 0.7152 * g + 0.0722 * b;
      if (r + g + b > 0 && r / (r + g + b) >= 0.8) red += std::max(0.0, (r - g - b) * 320);
    }
  return {ms, n ? luminance / n : 0, n ? red / n : 0};
}

// The most flashes in any one second: changes are counted from turning
// point to turning point, and two opposing changes make a flash. General
// flashes change the luminance by 0.1 or more with the darker side below
// 0.8; red flashes change the red measure by 20 or more.
int MostFlashesInASecond(const std::vector<Sample>& samples,
                         double Sample::*measure = &Sample::luminance, double threshold = 0.1,
                         double darkerBelow = 0.8) {
  std::vector<int64_t> changes;
  if (samples.empty()) return 0;
  double anchor = samples.front().*measure;
  int direction = 0;
  for (const Sample& sample : samples) {
    const double v = sample.*measure;
    if ((direction > 0 && v > anchor) || (direction < 0 && v < anchor))
      anchor = v;  // still going the same way
    const double delta = v - anchor;
    const int way = delta > 0 ? 1 : -1;
    if (std::abs(delta) >= threshold && std::min(v, anchor) < darkerBelow && way != direction) {
      changes.push_back(sample.ms);
      direction = way;
      anchor = v;
    }
  }
  size_t most = 0;
  for (size_t i = 0; i < changes.size(); ++i) {
    size_t j = i;
    while (j < changes.size() && changes[j] < changes[i] + 1000) ++j;
    most = std::max(most, j - i);
  }
  return int(most / 2);
}

TEST(FlashCount, CountsPairsOfOpposingChangesPerSecond) {
  std::vector<Sample> strobe, slow, small;
  for (int i = 0; i < 20; ++i) {
    strobe.push_back({i * 100, i % 2 ? 1.0 : 0.0});  // five flashes a second
    slow.push_back({i * 600, i % 2 ? 1.0 : 0.0});
    small.push_back({i * 100, i % 2 ? 0.35 : 0.3});
  }
  EXPECT_EQ(MostFlashesInASecond(strobe), 5);
  EXPECT_EQ(MostFlashesInASecond(slow), 1);
  EXPECT_EQ(MostFlashesInASecond(small), 0) << "below the general flash threshold";
  // A dip to black and back between two light pictures is one flash.
  EXPECT_EQ(MostFlashesInASecond({{0, 0.9}, {10, 0.5}, {20, 0.0}, {30, 0.5}, {40, 0.9}}), 1);
  // Red on black four times a second.
  QImage black(40, 40, QImage::Format_RGB32), red(40, 40, QImage::Format_RGB32);
  black.fill(Qt::black);
  red.fill(Qt::red);
  std::vector<Sample> redStrobe;
  for (int i = 0; i < 12; ++i) redStrobe.push_back(Measure(i * 125, i % 2 ? red : black));
  EXPECT_EQ(MostFlashesInASecond(redStrobe, &Sample::red, 20, 1e9), 4);
  EXPECT_NEAR(Measure(0, red).luminance, 0.2126, 1e-3);
}

// Black and white one-second pictures, every effect at top speed, a new
// random background colour with every item; with `movies`, runs of videos
// that end as soon as they start come between them: each shows the new
// background at once, which strobed before the show was paced.
PackageContent StrobeShow(bool movies) {
  PackageContent c;
  c.strings.title() = "Strobe";
  c.header.secondsPerItem = 1;
  c.header.effectSpeed = 10;
  c.header.sizeMode = 2;  // natural size: the background shows around
  c.header.repaintBackgroundPerItem = true;
  c.header.randomColors = true;
  std::string all;
  for (int e = 1; e <= 120; ++e) all += char(e);
  c.strings.defaultEffects() = all;
  for (int i = 0; i < 4; ++i) {
    c.items.push_back(Picture(i % 2 ? Qt::white : Qt::black, {600, 450}));
    if (movies)
      for (int v = 0; v < 16; ++v) c.items.push_back(Video());
  }
  return c;
}

TEST_F(MotionWindow, TheShowNeverFlashesMoreThanThreeTimesASecond) {
  for (bool movies : {false, true}) {
    SCOPED_TRACE(movies ? "with movies that end at once" : "pictures only");
    fake = FakePlatform();
    // 800 wide: speed 10 is four frames, the quickest transition there is.
    fake.desktop->monitors = {QRect(0, 0, 800, 600)};
    int64_t& now = *fake.nowMs;
    const PackageContent c = StrobeShow(movies);
    auto w = Start(c);
    ASSERT_FALSE(w->Terminated());
    Peek(*w).state.rng.seed(31);  // the same colours every run
    std::vector<Sample> samples;
    auto sample = [&] { samples.push_back(Measure(now, Controls(*w).Image32->surface())); };
    // Each frame of a transition takes its frame period, no more.
    auto shown = Peek(*w).state.transitionHost->OnFrameEnd;
    Peek(*w).state.transitionHost->OnFrameEnd = [&, shown] {
      shown();
      now += 9;
      sample();
    };
    sample();
    std::vector<int> items{Peek(*w).loader.ShownItem};
    FakeMediaPlayer* video = fake.media->created.size() > 2 ? fake.media->created[2] : nullptr;
    for (int tick = 0; tick < 2 * int(c.items.size()); ++tick) {
      ASSERT_TRUE(WaitFor([&] {
        return !Peek(*w).transition.TransitionRunning &&
               (Peek(*w).Timer.Enabled() || Peek(*w).video.VideoPlaying);
      }));
      if (Peek(*w).video.VideoPlaying) {
        ASSERT_NE(video, nullptr);
        video->Finish();  // the movie is over as soon as it began
      }
      ASSERT_TRUE(Peek(*w).Timer.Enabled()) << tick;
      now += Peek(*w).Timer.Interval();  // the timer fires when it is due
      ASSERT_TRUE(Peek(*w).Timer.Fire());
      sample();
      items.push_back(Peek(*w).loader.ShownItem);
    }
    ASSERT_TRUE(WaitFor([&] { return !Peek(*w).transition.TransitionRunning; }));
    EXPECT_LE(MostFlashesInASecond(samples), 3) << "general flashes";
    EXPECT_LE(MostFlashesInASecond(samples, &Sample::red, 20, 1e9), 3) << "red flashes";
    // Nothing is skipped: every item comes in its turn.
    for (size_t i = 1; i < items.size(); ++i)
      EXPECT_EQ(items[i], (items[i - 1] + 1) % int(c.items.size())) << i;
    w->close();
  }
}

}  // namespace
}  // namespace saver
