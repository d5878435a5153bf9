// The fast stretched copy must give exactly what QPainter gives: each case
// is drawn both ways onto the same noisy target and the whole images compared.
#include "trans/stretch_copy.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

#include <QPainter>

#include <random>
#include <string>

namespace saver {
namespace {

TEST(StretchCopy, GivesThePixelsOfThePainter) {
  struct Case {
    const char* what;
    QSize target;
    // All three are x, y, width, height. The clip and the destination are in target coordinates,
    // the source rectangle in picture coordinates.
    QRect to, from, clip;
  };
  const QSize source(1000, 700);
  // A destination may overhang the target: {-13, -7, 1031, 719} ends at 1018 and 712, past all
  // four edges of 1000 x 700. In the 1007 x 705 case the clip leaves 7 columns and 5 rows that
  // must keep their noise.
  const Case cases[] = {
      {"shrunk into the middle", {1000, 700}, {200, 150, 611, 403}, {0, 0, 1000, 700}, {0, 0, 1000, 700}},
      {"shrunk, large", {1000, 700}, {3, 1, 997, 698}, {0, 0, 1000, 700}, {0, 0, 1000, 700}},
      {"a corner grown large", {1400, 1000}, {0, 0, 1300, 900}, {0, 0, 50, 30}, {0, 0, 1400, 1000}},
      {"one column over the rest", {1000, 700}, {38, 0, 962, 700}, {37, 0, 1, 700}, {0, 0, 1000, 700}},
      {"one row over the rest", {1000, 700}, {0, 21, 1000, 679}, {0, 20, 1000, 1}, {0, 0, 1000, 700}},
      {"past every edge", {1000, 700}, {-13, -7, 1031, 719}, {0, 0, 1000, 700}, {0, 0, 1000, 700}},
      {"cut by a clip", {1000, 700}, {-13, -7, 1031, 719}, {0, 0, 1000, 700}, {100, 50, 333, 222}},
      {"half stretched across", {1000, 700}, {0, 0, 499, 700}, {0, 0, 1000, 700}, {0, 0, 1000, 700}},
      {"the right half grown over all", {1007, 705}, {0, 0, 1000, 700}, {500, 0, 500, 700}, {0, 0, 1000, 700}},
      {"tiny", {1000, 700}, {5, 5, 3, 2}, {10, 10, 7, 9}, {0, 0, 1000, 700}},
  };
  const QImage picture = test::NoiseImage(source.width(), source.height(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both start from identical pixels, so a write outside the destination or clip shows up as a
    // difference.
    QImage want = test::NoiseImage(c.target.width(), c.target.height(), 2), got = want.copy();
    {
      // The scope ends the painter before its image is read.
      QPainter p(&want);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.setClipRect(c.clip);
      // No smoothing hint is set, so the reference is the painter's plain unsmoothed scaling.
      p.drawImage(c.to, picture, c.from);
    }
    StretchCopy(got, c.to, picture, c.from, c.clip);
    // Counting gives one failure per case, with the number of differing pixels.
    int wrong = 0;
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x) wrong += want.pixel(x, y) != got.pixel(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace saver
