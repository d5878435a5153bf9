#include "slideshow/gif_animation.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "slideshow/background.h"
#include "support/gif_writer.h"
#include "support/test_files.h"

namespace saver {
namespace {

using test::GifFrame;
using test::MakeGif;
using test::SolidGifFrame;

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kYellow = qRgb(255, 255, 0);
const std::vector<QRgb> kPalette = {kRed, kGreen, kBlue, kYellow};

// Frames of 4 x 2 pixels go into a 20 x 10 rectangle, five times larger, of
// a 40 x 30 gradient backdrop.
class GifAnimationTest : public ::testing::Test {
 protected:
  GifAnimationTest() : backdrop(40, 30, QImage::Format_RGB32), anim(true) {
    PaintGradient(backdrop, 0, 0x00000000, IntRect{0, 0, 40, 30}, 0x00FFFFFF);
    anim.GifBackdrop = backdrop;
    anim.PictureRect = QRect(10, 5, 20, 10);
    anim.DrawFrame = [this](const QImage& composed, const QRect& dirty) {
      drawn.push_back(composed.copy());
      dirtyRects.push_back(dirty);
    };
  }

  // The file goes as soon as it is loaded, as the item file does.
  bool Load(const QByteArray& gif) {
    const std::string path = dir.File("SSIMG.gif");
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gif);
    f.close();
    anim.GifFileName = path;
    const bool ok = anim.LoadGif();
    std::remove(path.c_str());
    return ok;
  }

  // The middle of GIF pixel (x, y) as last drawn.
  QRgb Block(int x, int y) const { return drawn.back().pixel(10 + 5 * x + 2, 5 + 5 * y + 2); }

  test::TempDir dir;
  QImage backdrop;
  GifAnimation anim;
  std::vector<QImage> drawn;
  std::vector<QRect> dirtyRects;
};

// Frame 1 covers only the left half, so the right half keeps frame 0.
std::vector<GifFrame> ThreeFrames(int delay0, int delay1, int delay2) {
  GifFrame partial;
  partial.pixels = {1, 1, 1, 1};
  partial.width = 2;
  partial.height = 2;
  partial.delayMs = delay1;
  return {SolidGifFrame(4, 2, 0, delay0), partial, SolidGifFrame(4, 2, 2, delay2)};
}

// Scaling up blends a trace of the neighbours into a block's middle.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
         std::abs(qBlue(a) - qBlue(b)) <= 3 && qAlpha(a) == qAlpha(b);
}

struct Tick {
  QRgb left, right;
  int interval;
};

TEST_F(GifAnimationTest, LoopingFileStepsThroughItsFramesAsTheTimerFires) {
  ASSERT_TRUE(Load(MakeGif(4, 2, kPalette, ThreeFrames(100, 200, 300), 0)));
  EXPECT_EQ(anim.FrameCount(), 3);
  EXPECT_TRUE(anim.Looping());
  EXPECT_FALSE(anim.GifTimer.Enabled());  // nothing moves until the picture is shown

  anim.AnimateGif();
  EXPECT_TRUE(anim.GifTimer.Enabled());
  EXPECT_EQ(anim.GifTimer.Interval(), 1);
  // The first tick draws frame 0 again; each frame then stays its own delay.
  const Tick ticks[] = {{kRed, kRed, 100}, {kGreen, kRed, 200}, {kBlue, kBlue, 300},
                        {kRed, kRed, 100}, {kGreen, kRed, 200}, {kBlue, kBlue, 300}};
  for (size_t i = 0; i < std::size(ticks); ++i) {
    ASSERT_TRUE(anim.GifTimer.Fire()) << "tick " << i;
    ASSERT_EQ(drawn.size(), i + 1);
    EXPECT_EQ(Block(0, 0), ticks[i].left) << "tick " << i;
    EXPECT_EQ(Block(3, 1), ticks[i].right) << "tick " << i;
    EXPECT_EQ(anim.GifTimer.Interval(), ticks[i].interval) << "tick " << i;
    EXPECT_TRUE(anim.GifTimer.Enabled());
    EXPECT_EQ(dirtyRects.back(), QRect(10, 5, 20, 10));
    // Around the picture the backdrop stays as it is.
    for (QPoint p : {QPoint(0, 0), QPoint(9, 5), QPoint(30, 14), QPoint(39, 29), QPoint(15, 15)})
      EXPECT_EQ(drawn.back().pixel(p), backdrop.pixel(p)) << "tick " << i;
  }
}

TEST_F(GifAnimationTest, FileWithoutLoopStopsOnItsLastFrame) {
  ASSERT_TRUE(Load(MakeGif(4, 2, kPalette, ThreeFrames(100, 200, 300), -1)));
  EXPECT_FALSE(anim.Looping());
  anim.AnimateGif();
  const Tick ticks[] = {{kRed, kRed, 100}, {kGreen, kRed, 200}};
  for (const Tick& t : ticks) {
    ASSERT_TRUE(anim.GifTimer.Fire());
    EXPECT_EQ(Block(0, 0), t.left);
    EXPECT_EQ(Block(3, 1), t.right);
    EXPECT_EQ(anim.GifTimer.Interval(), t.interval);
  }
  ASSERT_TRUE(anim.GifTimer.Fire());
  EXPECT_EQ(Block(0, 0), kBlue);
  EXPECT_FALSE(anim.GifTimer.Enabled());
  EXPECT_FALSE(anim.GifTimer.Fire());
  EXPECT_EQ(drawn.size(), 3u);
}

TEST_F(GifAnimationTest, ZeroDelayRestsOnThatFrame) {
  ASSERT_TRUE(Load(MakeGif(4, 2, kPalette, ThreeFrames(100, 0, 100), 0)));
  anim.AnimateGif();
  ASSERT_TRUE(anim.GifTimer.Fire());
  ASSERT_TRUE(anim.GifTimer.Fire());
  EXPECT_EQ(Block(0, 0), kGreen);
  EXPECT_EQ(anim.GifTimer.Interval(), 0);
  EXPECT_FALSE(anim.GifTimer.Fire());
  EXPECT_EQ(drawn.size(), 2u);
}

TEST_F(GifAnimationTest, TransparentPixelsShowTheBackdropInEveryFrame) {
  // Index 3 is see-through; each frame clears itself away (restore to
  // background), so see-through pixels of the next frame show the backdrop.
  GifFrame a, b;
  a.pixels = {0, 3, 3, 1, 3, 2, 2, 3};
  b.pixels = {3, 0, 1, 3, 2, 3, 3, 0};
  for (GifFrame* f : {&a, &b}) {
    f->transparent = 3;
    f->disposal = 2;
  }
  ASSERT_TRUE(Load(MakeGif(4, 2, kPalette, {a, b}, 0)));

  // The first frame, for the item's own composition, is see-through there too.
  const QImage first = anim.Frame(0);
  EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(qAlpha(first.pixel(1, 0)), 0);
  EXPECT_EQ(first.pixel(0, 0), kRed);

  anim.AnimateGif();
  for (int tick = 0; tick < 4; ++tick) {
    ASSERT_TRUE(anim.GifTimer.Fire());
    const std::vector<int>& pixels = tick % 2 == 0 ? a.pixels : b.pixels;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        const int index = pixels[size_t(y * 4 + x)];
        const QPoint at(10 + 5 * x + 2, 5 + 5 * y + 2);
        const QRgb want = index == 3 ? backdrop.pixel(at) : kPalette[size_t(index)];
        EXPECT_TRUE(Near(Block(x, y), want))
            << "tick " << tick << " pixel " << x << ", " << y << ": " << std::hex << Block(x, y);
      }
    }
  }
}

TEST_F(GifAnimationTest, SingleFramesAndUnreadableFilesNeverAnimate) {
  ASSERT_TRUE(Load(MakeGif(4, 2, kPalette, {SolidGifFrame(4, 2, 1, 100)}, 0)));
  EXPECT_EQ(anim.FrameCount(), 1);
  anim.AnimateGif();
  EXPECT_FALSE(anim.GifTimer.Enabled());

  EXPECT_FALSE(Load(QByteArray(64, 'x')));
  EXPECT_FALSE(anim.Loaded());
  anim.AnimateGif();
  EXPECT_FALSE(anim.GifTimer.Enabled());
  EXPECT_TRUE(drawn.empty());
}

TEST_F(GifAnimationTest, StopGifEndsTheAnimationAndFreesTheGif) {
  ASSERT_TRUE(Load(MakeGif(4, 2, kPalette, ThreeFrames(100, 200, 300), 0)));
  anim.AnimateGif();
  ASSERT_TRUE(anim.GifTimer.Fire());
  anim.StopGif();
  EXPECT_FALSE(anim.GifTimer.Enabled());
  EXPECT_FALSE(anim.Loaded());
  EXPECT_TRUE(anim.Frame(0).isNull());
  // A tick already queued finds nothing to draw.
  anim.GifTimerTimer();
  EXPECT_EQ(drawn.size(), 1u);
  anim.AnimateGif();
  EXPECT_FALSE(anim.GifTimer.Enabled());
}

TEST(GifTiming, DelaysAndLoopingComeFromTheBlocks) {
  std::vector<GifFrame> frames;
  for (int delay : {0, 10, 20, 1000}) frames.push_back(SolidGifFrame(2, 1, 0, delay));
  const struct {
    int loopCount;
    bool looping;
  } cases[] = {{-1, false}, {0, true}, {3, true}};
  for (const auto& k : cases) {
    const std::optional<GifTiming> t = ReadGifTiming(MakeGif(2, 1, kPalette, frames, k.loopCount));
    ASSERT_TRUE(t.has_value());
    // Short delays are kept as written (a reader's display habits aside).
    EXPECT_EQ(t->delaysMs, (std::vector<int>{0, 10, 20, 1000})) << k.loopCount;
    EXPECT_EQ(t->looping, k.looping) << k.loopCount;
  }
  EXPECT_FALSE(ReadGifTiming(QByteArray("\x89PNG\r\n\x1a\n and more bytes")).has_value());
}

}  // namespace
}  // namespace saver
