// The desktop copy: taken once per show, before the show covers the desktop,
// and where the system gives none (a Wayland session without the portal) the
// show paints its gradient and opens on its background.
#include <gtest/gtest.h>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "slideshow/background.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/window_access.h"
#include "support/window_fixture.h"

namespace saver {
namespace {

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

class DesktopCopy : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    showName = "d.scr";
    fake.desktop->monitors = {QRect(0, 0, 320, 240), QRect(320, 0, 200, 150)};
  }
  static PackageContent Show(bool useDesktop, bool startOnDesktop) {
    PackageContent c;
    c.strings.title() = "Desktop";
    c.header.useDesktopBackground = useDesktop;
    c.header.startOnDesktop = startOnDesktop;
    c.header.gradientStyle = 1;              // top to bottom
    c.header.backgroundColor = 0x000000FF;   // red
    c.header.backgroundColor2 = 0x00FF0000;  // blue
    c.header.sizeMode = 0;
    c.header.disableDualMonitor = true;  // the second monitor keeps the background
    PackageContent::Item it;
    it.record.extension = ".PNG";
    it.data = {test::SolidPng(10, 10, Qt::yellow), true};
    c.items = {it, it};
    return c;
  }
  static QImage Gradient(QSize size) {
    QImage g(size, QImage::Format_RGB32);
    PaintGradient(g, 1, 0x000000FF, IntRect{0, 0, size.width(), size.height()}, 0x00FF0000);
    return g;
  }
};

TEST_F(DesktopCopy, WithoutACopyTheGradientIsPaintedAndTheCopyAskedOnce) {
  auto w = Start(Show(true, false));
  EXPECT_EQ(fake.desktop->grabs, 1);
  EXPECT_EQ(Peek(*w).monitors.DisplayBackground(0), Gradient(QSize(320, 240)));
  // The other monitor's background too, at its own size.
  const QImage& second = w->MonitorImages().at(1)->surface();
  EXPECT_EQ(second.pixel(100, 0), kRed);
  EXPECT_EQ(second.pixel(100, 149), Gradient(QSize(200, 150)).pixel(100, 149));
  EXPECT_NE(second.pixel(100, 149), kRed);
}

TEST_F(DesktopCopy, OneCopyServesEveryMonitorAndTheOpening) {
  fake.desktop->screen = QImage(320, 240, QImage::Format_RGB32);
  fake.desktop->screen.fill(kGreen);
  auto w = Start(Show(true, true));
  EXPECT_EQ(fake.desktop->grabs, 1) << "not again for the second monitor or the opening";
  EXPECT_EQ(Peek(*w).monitors.DisplayBackground(0).pixel(160, 120), kGreen);
  EXPECT_EQ(w->MonitorImages().at(1)->surface().pixel(100, 75), kGreen);
  EXPECT_EQ(w->MonitorImages().at(0)->surface().pixel(5, 5), kGreen) << "opens on the desktop";
}

TEST_F(DesktopCopy, WithoutACopyTheOpeningShowsTheBackground) {
  auto w = Start(Show(false, true));
  EXPECT_EQ(fake.desktop->grabs, 1);
  const QImage& shown = w->MonitorImages().at(0)->surface();
  EXPECT_EQ(shown.pixel(5, 0), kRed);
  EXPECT_EQ(shown.pixel(5, 239), Gradient(QSize(320, 240)).pixel(5, 239));
  EXPECT_NE(shown.pixel(5, 239), kRed) << "the gradient, not the window's colour";
}

}  // namespace
}  // namespace saver
