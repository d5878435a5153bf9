// Every monitor covered: items taking turns over any number of monitors,
// each composed at its own monitor's size, background on the monitors that
// take no items, and monitors that come and go during the show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "slideshow/item_loader.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/window_access.h"
#include "support/window_fixture.h"

namespace saver {
namespace {

TEST(ItemDisplays, TurnsAcrossOneToFourMonitors) {
  const struct {
    int displays;
    std::vector<int> order;  // the display of pictures 1, 2, 3 ...
  } cases[] = {
      {1, {0, 0, 0, 0, 0}},
      // Two: the first on the main window (and, shown at once, on both), then
      // pictures 2, 4, 6 on the second and 3, 5, 7 on the main one.
      {2, {0, 1, 0, 1, 0, 1, 0}},
      {3, {0, 1, 2, 0, 1, 2, 0}},
      {4, {0, 1, 2, 3, 0, 1}},
  };
  for (const auto& c : cases) {
    int last = -1;
    std::vector<int> got;
    for (size_t i = 0; i < c.order.size(); ++i)
      got.push_back(last = NextItemDisplay(last, c.displays));
    EXPECT_EQ(got, c.order) << c.displays << " displays";
  }
  EXPECT_EQ(NextItemDisplay(5, 3), 0) << "a display that went starts the turns again";
}

class Monitors : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    showName = "m.scr";
  }
  static PackageContent Pictures(int n) {
    PackageContent c;
    c.strings.title() = "Monitors";
    c.header.secondsPerItem = 4;
    c.header.sizeMode = 1;  // stretched: the picture fills its monitor
    c.header.backgroundColor = c.header.backgroundColor2 = 0x00FF00FF;  // magenta
    c.header.gradientStyle = 1;
    c.header.exitOnKeyboard = true;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < n; ++i) {
      PackageContent::Item it;
      it.record.extension = ".PNG";
      it.data = {test::SolidPng(40, 30, colours[i]), true};
      c.items.push_back(it);
    }
    return c;
  }
  // The colour in the middle of every monitor's display.
  static std::vector<QRgb> Middles(const TSSWindow& w) {
    std::vector<QRgb> out;
    for (TImage32* image : w.MonitorImages())
      out.push_back(image->surface().pixel(image->width() / 2, image->height() / 2));
    return out;
  }
};

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00,
               kMagenta = 0xFFFF00FF;

TEST_F(Monitors, ThreeMonitorsOfDifferentSizesTakeTurns) {
  fake.desktop->monitors = {QRect(0, 0, 320, 240), QRect(320, 0, 200, 150),
                            QRect(520, 0, 160, 300)};
  auto w = Start(Pictures(4));
  const auto images = w->MonitorImages();
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[2]->window()->geometry(), QRect(520, 0, 160, 300));
  for (size_t i = 0; i < images.size(); ++i)
    EXPECT_EQ(images[i]->bitmap().size(), fake.desktop->monitors[i].size())
        << "own size, monitor " << i;
  // Stretched over each monitor's own size: the corners are the picture's.
  EXPECT_EQ(Middles(*w), (std::vector<QRgb>{kRed, kRed, kRed})) << "the first picture on all";
  EXPECT_EQ(images[2]->surface().pixel(159, 299), kRed);
  const std::vector<std::vector<QRgb>> ticks = {{kRed, kGreen, kRed},
                                                {kRed, kGreen, kBlue},
                                                {kYellow, kGreen, kBlue},
                                                {kYellow, kRed, kBlue}};
  for (size_t t = 0; t < ticks.size(); ++t) {
    ASSERT_TRUE(Peek(*w).Timer.Fire());
    EXPECT_EQ(Middles(*w), ticks[t]) << "tick " << t + 1;
  }
  // Input from another monitor's window ends the show as from the main one.
  w->show();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QCoreApplication::sendEvent(images[2]->window()->windowHandle(), &key);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(Monitors, WithoutDualMonitorSupportTheOthersShowTheBackground) {
  fake.desktop->monitors = {QRect(0, 0, 320, 240), QRect(320, 0, 200, 150),
                            QRect(520, 0, 160, 300)};
  PackageContent c = Pictures(3);
  c.header.disableDualMonitor = true;
  auto w = Start(c);
  EXPECT_FALSE(Peek(*w).flags.UseSecondMonitor);
  ASSERT_EQ(w->MonitorImages().size(), 3u);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(Middles(*w), (std::vector<QRgb>{t == 1   ? kGreen
                                              : t == 2 ? kBlue
                                                       : kRed,
                                              kMagenta, kMagenta}))
        << "tick " << t;
    ASSERT_TRUE(Peek(*w).Timer.Fire());
  }
}

TEST_F(Monitors, MonitorsThatComeAndGoDuringTheShow) {
  fake.desktop->monitors = {QRect(0, 0, 320, 240), QRect(320, 0, 200, 150)};
  auto w = Start(Pictures(4));
  ASSERT_TRUE(fake.desktop->monitorsChanged);
  ASSERT_EQ(w->MonitorImages().size(), 2u);
  // A projector comes: a third window with the background, and it joins the turns.
  fake.desktop->monitors.push_back(QRect(520, 0, 100, 80));
  fake.desktop->monitorsChanged();
  ASSERT_EQ(w->MonitorImages().size(), 3u);
  EXPECT_EQ(Middles(*w), (std::vector<QRgb>{kRed, kRed, kMagenta}));
  ASSERT_TRUE(Peek(*w).Timer.Fire());  // second monitor
  ASSERT_TRUE(Peek(*w).Timer.Fire());  // the new one
  EXPECT_EQ(Middles(*w), (std::vector<QRgb>{kRed, kGreen, kBlue}));
  // It goes again, and the second one changes its size.
  fake.desktop->monitors = {QRect(0, 0, 320, 240), QRect(320, 0, 300, 200)};
  fake.desktop->monitorsChanged();
  const auto images = w->MonitorImages();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[1]->window()->geometry(), QRect(320, 0, 300, 200));
  EXPECT_EQ(images[1]->bitmap().size(), QSize(300, 200));
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Middles(*w), (std::vector<QRgb>{kYellow, kRed})) << "the show goes on over two";
  EXPECT_EQ(images[1]->surface().pixel(299, 199), kRed) << "composed at its new size";
  // Down to one monitor: the show keeps running on the main window.
  fake.desktop->monitors = {QRect(0, 0, 320, 240)};
  fake.desktop->monitorsChanged();
  EXPECT_EQ(w->MonitorImages().size(), 1u);
  EXPECT_EQ(Peek(*w).monitors.SecondMonitorWindow(), nullptr);
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Middles(*w), (std::vector<QRgb>{kGreen}));
}

}  // namespace
}  // namespace saver
