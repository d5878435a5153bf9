/*
 * Checks that a slideshow picture made in advance equals one loaded when it is due, and that it is
 * handed over just for the load it was made for. The fixture writes a three-item package to a
 * temporary folder, reads it back and offers a load context that points into it. A test asks
 * PrepareAhead for an item, waits for it, and collects it with Take under the key KeyOfLoad gives
 * for the same index, context and overlays. The first test feeds the result to an ItemLoader and
 * compares it with an unaided one; the others cover dropped, held and stopped requests.
 */
#include "slideshow/prepare_ahead.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/scratch_folder.h"
#include "support/gui_app.h"
#include "support/test_files.h"

namespace saver {
namespace {

Bytes Encode(const QImage& img, const char* format) {
  return test::ImageBytes(img, format, 90);
}

// Colours that change across the picture, so a shifted or mis-scaled
// picture shows in the pixels.
QImage Gradient(int w, int h, QColor from, QColor to) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  // Covers the whole image, which matters because a new QImage has uninitialised pixels.
  p.fillRect(img.rect(), g);
  // Off centre, so a flip shows as well: at 800x600 the patch is 100x75 at (200, 150), and a
  // left-right mirror would put its left edge at 500.
  p.fillRect(w / 4, h / 4, w / 8, h / 8, Qt::white);
  return img;
}

PackageContent::Item Picture(const char* ext, Bytes bytes, int32_t sizeMode = -1) {
  PackageContent::Item it;
  it.record.extension = ext;
  it.record.sizeMode = sizeMode;
  it.data = {std::move(bytes), true};
  return it;
}

// Items of every kind of still-picture work: a large JPEG decoded scaled
// down with a caption, a PNG flipped, greyed and masked, a JPEG at its
// natural size cut by the frame.
class Prepare : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GuiApp();
    PackageContent c;
    c.header.sizeMode = 0;
    c.items.push_back(Picture(".JPG", Encode(Gradient(800, 600, Qt::red, Qt::blue), "JPEG")));
    c.items.back().record.captionText = "First";
    c.items.push_back(Picture(".PNG", Encode(Gradient(60, 40, Qt::green, Qt::yellow), "PNG")));
    c.items.back().record.imageFlags = 1 | 4;
    c.items.back().record.maskIndex = 0;
    c.items.push_back(Picture(".JPG", Encode(Gradient(400, 300, Qt::cyan, Qt::magenta), "JPEG"), 2));
    PackageContent::Mask m;
    m.record.maskFormat = 1;
    m.data = {Encode(Gradient(8, 8, Qt::black, Qt::white), "PNG"), true};
    c.masks.push_back(m);
    file = dir.File("show.scr");
    test::WritePackagedFile(file, c);
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on a package that
    // was not read.
    ASSERT_TRUE(ReadPackageFile(file, package, true));
    background = Gradient(320, 240, Qt::darkGray, Qt::black);
    overlays.LogoBitmap = Gradient(20, 10, Qt::white, Qt::darkGreen);
    overlays.LogoPosition = 4;
  }
  // The context points at the fixture's own package and background, so it must not outlive the
  // fixture.
  LoadContext Context() {
    LoadContext ctx;
    ctx.package = &package;
    ctx.programFile = file;
    ctx.frameSize = background.size();
    ctx.background = &background;
    // Fixed draws let two separate loads of one item be compared pixel for pixel.
    ctx.random = [](int32_t) { return 0; };
    return ctx;
  }
  test::TempDir dir;
  std::string file;
  Package package;
  QImage background;
  Overlays overlays;
};

TEST_F(Prepare, APreparedItemIsWhatTheLoadAtTheTickMakesAndLeavesNoFile) {
  // Without another display the decoded picture is not kept, either way.
  for (int round = 0; round < 6; ++round) {
    // Rounds 0 to 2 take items 0, 1, 2 with the picture kept; rounds 3 to 5 take the same items
    // without it.
    const int index = round % 3;
    LoadContext ctx = Context();
    ctx.keepPicture = round < 3;
    PrepareAhead ahead;
    ahead.Request(index, ctx, overlays);
    ahead.WaitIdle();
    std::optional<PreparedPicture> ready = ahead.Take(KeyOfLoad(index, ctx, overlays));
    ASSERT_TRUE(ready) << index;
    EXPECT_FALSE(ahead.ReadyKey()) << "taken, nothing stays ready";

    ItemLoader atTick, prepared;
    atTick.overlays = prepared.overlays = overlays;
    // Loaded while the program file is still in place; the rename below comes after it.
    const LoadResult a = atTick.LoadImage(index, false, ctx);
    // The prepared load reads nothing from the program file.
    const std::string away = file + ".away";
    ASSERT_EQ(std::rename(file.c_str(), away.c_str()), 0);
    const LoadResult b = prepared.LoadImage(index, false, ctx, &*ready);
    // The name is put back before the results are checked, so a failed check cannot leave the file
    // under the other name.
    ASSERT_EQ(std::rename(away.c_str(), file.c_str()), 0);
    ASSERT_TRUE(a.show && b.show) << index;
    EXPECT_EQ(b.frame, a.frame) << index;
    EXPECT_EQ(prepared.PictureBitmap, atTick.PictureBitmap) << index;
    EXPECT_EQ(prepared.PictureBitmap.isNull(), !ctx.keepPicture) << index;
    EXPECT_EQ(prepared.MaskBitmap, atTick.MaskBitmap) << index;
    EXPECT_EQ(prepared.PictureRect, atTick.PictureRect) << index;
    EXPECT_EQ(prepared.ShownPicture, index);
    EXPECT_EQ(prepared.ShownItem, index);
    // Another monitor's copy is placed from the picture's own size.
    const QImage other = Gradient(200, 100, Qt::blue, Qt::white);
    // Compared in the rounds without a kept picture too, so both loaders must still agree when
    // PictureBitmap is null.
    EXPECT_EQ(prepared.ComposeFor(other.size(), other, ctx),
              atTick.ComposeFor(other.size(), other, ctx))
        << index;
  }
  const QStringList left = QDir(QString::fromStdString(GetScratchFolder()))
                               .entryList({"SSNEXT*"}, QDir::Files);
  EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST_F(Prepare, OnlyTheExactLoadTakesItAndAnyOtherDropsIt) {
  const LoadContext ctx = Context();
  // A deep copy with the same pixels. Its key must still differ, so equal content is not enough
  // for a match.
  QImage otherBackground = background.copy();
  LoadContext moved = ctx;
  moved.background = &otherBackground;
  LoadContext smaller = ctx;
  smaller.frameSize = QSize(200, 100);
  const PrepareKey wrong[] = {
      KeyOfLoad(1, ctx, overlays),      // another item (Back, another pick)
      KeyOfLoad(0, moved, overlays),    // another background
      KeyOfLoad(0, smaller, overlays),  // another size
  };
  for (const PrepareKey& key : wrong) {
    PrepareAhead ahead;
    ahead.Request(0, ctx, overlays);
    ahead.WaitIdle();
    ASSERT_TRUE(ahead.ReadyKey());
    EXPECT_FALSE(ahead.Take(key));
    EXPECT_FALSE(ahead.ReadyKey()) << "a wrong guess is dropped";
    // Even the right key comes too late after a wrong one, because the first Take has already
    // emptied the slot.
    EXPECT_FALSE(ahead.Take(KeyOfLoad(0, ctx, overlays)));
  }
  // A new request replaces the one ready: one frame ahead at most.
  PrepareAhead ahead;
  ahead.Request(0, ctx, overlays);
  // Comes without a wait, so item 0 may be unstarted, under way or finished when it is replaced;
  // the outcome must be the same.
  ahead.Request(2, ctx, overlays);
  ahead.WaitIdle();
  EXPECT_EQ(ahead.ReadyKey(), KeyOfLoad(2, ctx, overlays));
  // Items the tick must load itself are never asked for.
  Package p = package;
  EXPECT_TRUE(CanPrepareAhead(0, p));
  // The package has items 0 to 2, so 3 is just past the end and -1 just before the start.
  EXPECT_FALSE(CanPrepareAhead(3, p));
  EXPECT_FALSE(CanPrepareAhead(-1, p));
  p.items[0].sizeMode = 3;  // a random place
  EXPECT_FALSE(CanPrepareAhead(0, p));
  // Each reason is undone before the next is tried, so a refusal can come just from the one under
  // test.
  p.items[0].sizeMode = -1;
  p.header.repaintBackgroundPerItem = true;
  EXPECT_FALSE(CanPrepareAhead(0, p));
  p.header.repaintBackgroundPerItem = false;
  for (const char* ext : {".GIF", ".gif", ".SWF", ".AVI", ".WMF", ".EMF"}) {
    p.items[0].extension = ext;
    EXPECT_FALSE(CanPrepareAhead(0, p)) << ext;
  }
}

TEST_F(Prepare, AHeldRequestStartsOnlyWhenReleasedOrWanted) {
  const LoadContext ctx = Context();
  PrepareAhead ahead;
  ahead.Hold();
  ahead.Request(0, ctx, overlays);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(ahead.ReadyKey()) << "made while held";
  ahead.Release();
  // Polls for up to about ten seconds (1000 times 10 ms) and stops at the first ready key, so a
  // slow machine does not fail the test.
  for (int i = 0; i < 1000 && !ahead.ReadyKey(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ahead.ReadyKey(), KeyOfLoad(0, ctx, overlays));
  // A tick while held loads its item itself and ends the hold.
  ahead.Hold();
  ahead.Request(2, ctx, overlays);
  EXPECT_FALSE(ahead.Take(KeyOfLoad(2, ctx, overlays)));
  // No Release comes before this request: it gets made because the Take above, though it returned
  // nothing, ended the hold.
  ahead.Request(0, ctx, overlays);
  ahead.WaitIdle();
  EXPECT_TRUE(ahead.Take(KeyOfLoad(0, ctx, overlays)));
}

TEST_F(Prepare, StoppingOrDestroyingMidWayIsSafe) {
  const LoadContext ctx = Context();
  // Even rounds destroy the object with work possibly still running; odd rounds stop it first.
  // Repeating this 20 times lets the destruction fall at different moments of the work.
  for (int round = 0; round < 20; ++round) {
    auto ahead = std::make_unique<PrepareAhead>();
    ahead->Request(round % 3, ctx, overlays);
    if (round % 2) ahead->Stop();
    ahead->Request(0, ctx, overlays);  // after Stop: ignored
    ahead.reset();
  }
  PrepareAhead ahead;
  ahead.Stop();
  ahead.Request(0, ctx, overlays);
  // Must return although the request was ignored; a wait for work that will not start would hang
  // here.
  ahead.WaitIdle();
  EXPECT_FALSE(ahead.ReadyKey());
}

}  // namespace
}  // namespace saver
