#include "slideshow/overlays.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/scratch_folder.h"
#include "support/gif_writer.h"
#include "support/gui_app.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Fonts need an application object; one for the whole process, shared with
// the window tests and never destroyed (Qt's statics would outlive it).

Bytes Encode(const QImage& img, const char* format) { return test::ImageBytes(img, format); }

QImage Solid(int w, int h, QColor c, QImage::Format f = QImage::Format_RGB32) {
  QImage img(w, h, f);
  img.fill(c);
  return img;
}

// Left half white, right half black.
QImage HalfWhite(int w, int h) {
  QImage img = Solid(w, h, Qt::black);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(255, 255, 255));
  return img;
}

Package WriteAndRead(const std::string& file, const PackageContent& c) {
  test::WritePackagedFile(file, c);
  Package p;
  EXPECT_TRUE(ReadPackageFile(file, p, true));
  return p;
}

TEST(AnchorRect, FollowsTheAnchorTable) {
  // 1024 x 768 bitmap, 100 x 50 overlay, marginX 10, marginY 20.
  const struct {
    int32_t code;
    QPoint topLeft;
  } cases[] = {
      {0, {10, 20}},     {1, {914, 20}},   {2, {472, 20}},          {3, {10, 698}},
      {4, {914, 698}},   {5, {472, 698}},  {6, {472, 379}},         {7, {472, 379}},
      {100, {472, 379}}, {-1, {472, 379}}, {INT32_MIN, {472, 379}},
  };
  for (const auto& k : cases) {
    const QRect r = AnchorRect(QSize(1024, 768), QSize(100, 50), k.code, 20, 10);
    EXPECT_EQ(r, QRect(k.topLeft, QSize(100, 50))) << "code " << k.code;
  }
  // Code 4 with margins 10, 10: (914, 708, 1014, 758), right and bottom exclusive.
  const QRect r = AnchorRect(QSize(1024, 768), QSize(100, 50), 4, 10, 10);
  EXPECT_EQ(r.left(), 914);
  EXPECT_EQ(r.top(), 708);
  EXPECT_EQ(r.left() + r.width(), 1014);
  EXPECT_EQ(r.top() + r.height(), 758);
  // Centring an overlay wider and higher than the bitmap truncates toward
  // zero: (100 - 103) / 2 = -1, (50 - 55) / 2 = -2, then the margins.
  EXPECT_EQ(AnchorRect(QSize(100, 50), QSize(103, 55), 6, 0, 0).topLeft(), QPoint(-1, -2));
  EXPECT_EQ(AnchorRect(QSize(100, 50), QSize(103, 55), 6, 3, 4).topLeft(), QPoint(3, 1));
}

TEST(AnchorRect, DrawAnchoredBlendsTheOverlayAtItsPlace) {
  QImage bitmap = Solid(20, 10, Qt::blue);
  QImage overlay = Solid(4, 2, Qt::transparent, QImage::Format_ARGB32_Premultiplied);
  overlay.setPixel(0, 0, qRgb(255, 0, 0));
  overlay.setPixel(1, 0, qRgba(0, 0, 0, 0));
  DrawAnchored(bitmap, overlay, 4, 1, 2);  // right 2, bottom 1: overlay at (14, 7)
  EXPECT_EQ(bitmap.pixel(14, 7), qRgb(255, 0, 0));
  EXPECT_EQ(bitmap.pixel(15, 7), qRgb(0, 0, 255));  // transparent overlay pixel
  EXPECT_EQ(bitmap.pixel(13, 7), qRgb(0, 0, 255));
}

// A 3 x 1 logo: red, white and a fully transparent pixel.
QImage LogoPicture() {
  QImage img = Solid(3, 1, Qt::transparent, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgb(255, 0, 0));
  img.setPixel(1, 0, qRgb(255, 255, 255));
  return img;
}

TEST(Logo, TransparentColourPixelsVanishAndTheLogoSitsAtItsAnchor) {
  test::GuiApp();
  const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255);
  const struct {
    uint32_t transparentColor;
    QRgb expected[3];  // what the blue frame shows under the logo's three pixels
  } cases[] = {
      {0x00FFFFFF, {red, blue, blue}},    // white: the picture's own transparency is white too
      {0x000000FF, {blue, white, blue}},  // red, as 0x00BBGGRR
      {kNoTransparentColor, {red, white, white}},  // nothing vanishes; no colour is white
  };
  for (const auto& k : cases) {
    test::TempDir dir;
    PackageContent c;
    // Sections in front of the logo move its start.
    c.previewImage = test::RandomBytes(37, 1);
    c.configBanner = test::RandomBytes(11, 2);
    c.exitBanner = test::RandomBytes(23, 3);
    c.logo = Encode(LogoPicture(), "PNG");
    c.header.logoExt = ".png";
    c.header.logoPosition = 1;
    c.header.logoMarginX = 2;
    c.header.logoMarginY = 3;
    c.header.logoTransparentColor = k.transparentColor;
    const std::string file = dir.File("show.scr");
    const Package p = WriteAndRead(file, c);

    Overlays o;
    o.LoadLogo(p, file);
    ASSERT_EQ(o.LogoBitmap.size(), QSize(3, 1)) << std::hex << k.transparentColor;
    QImage frame = Solid(20, 10, Qt::blue);
    o.DrawLogo(frame);
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(frame.pixel(15 + x, 3), k.expected[x])
          << std::hex << k.transparentColor << " x " << x;
    EXPECT_EQ(frame.pixel(14, 3), blue);
    EXPECT_EQ(frame.pixel(15, 2), blue);
  }
}

TEST(Logo, NoLogoOrAnUndecodableOneLeavesNoBitmap) {
  test::GuiApp();
  const struct {
    const char* what;
    Bytes logo;
  } cases[] = {
      {"none", {}},
      {"garbage", test::RandomBytes(200, 9)},
  };
  for (const auto& k : cases) {
    test::TempDir dir;
    PackageContent c;
    c.logo = k.logo;
    c.header.logoExt = ".png";
    const std::string file = dir.File("show.scr");
    const Package p = WriteAndRead(file, c);
    Overlays o;
    o.LogoBitmap = Solid(2, 2, Qt::red);  // a previous logo does not survive
    o.LoadLogo(p, file);
    EXPECT_TRUE(o.LogoBitmap.isNull()) << k.what;
    QImage frame = Solid(8, 8, Qt::blue);
    o.DrawLogo(frame);
    EXPECT_EQ(frame, Solid(8, 8, Qt::blue)) << k.what;
  }
}

PackageContent::Mask MaskEntry(uint8_t format, Bytes bytes, bool packed) {
  PackageContent::Mask m;
  m.record.maskFormat = format;
  m.data = {std::move(bytes), packed};
  return m;
}

TEST(Mask, LoadsEveryFormatFromItsRecordAndRemovesItsFile) {
  test::GuiApp();
  const QRgb w = qRgb(255, 255, 255), b = qRgb(0, 0, 0);
  const std::vector<int> halfIndices = {1, 1, 0, 0, 1, 1, 0, 0};  // 4 x 2, palette black, white
  const QByteArray gif = test::MakeGif(4, 2, {b, w}, {test::GifFrame{halfIndices}});
  test::TempDir dir;
  PackageContent c;
  c.masks.push_back(MaskEntry(0, Encode(HalfWhite(4, 2), "BMP"), false));
  c.masks.push_back(MaskEntry(1, Encode(HalfWhite(4, 2), "PNG"), true));
  c.masks.push_back(MaskEntry(7, Bytes(gif.begin(), gif.end()), true));  // any other value: GIF
  const std::string file = dir.File("show.scr");
  const Package p = WriteAndRead(file, c);
  const char* names[] = {".bmp", ".png", ".gif"};
  for (int i = 0; i < 3; ++i) {
    QImage mask;
    ASSERT_TRUE(LoadMask(i, mask, p, file)) << i;
    ASSERT_EQ(mask.size(), QSize(4, 2)) << i;
    EXPECT_EQ(mask.pixel(1, 1), w) << i;
    EXPECT_EQ(mask.pixel(2, 1), b) << i;
    EXPECT_FALSE(std::filesystem::exists(ScratchFile(kScratchMask, names[i]))) << i;
  }
}

TEST(Mask, AnIndexOutsideTheRecordsOrADamagedEntryGivesNoMask) {
  test::GuiApp();
  test::TempDir dir;
  PackageContent c;
  c.masks.push_back(MaskEntry(1, Encode(HalfWhite(4, 2), "PNG"), true));
  c.masks.push_back(MaskEntry(1, test::RandomBytes(100, 4), false));
  const std::string file = dir.File("show.scr");
  const Package p = WriteAndRead(file, c);
  for (int32_t index : {-1, 2, 1000, INT32_MIN, 1}) {
    QImage mask = Solid(3, 3, Qt::white);
    EXPECT_FALSE(LoadMask(index, mask, p, file)) << index;
    EXPECT_TRUE(mask.isNull()) << index;
  }
  EXPECT_FALSE(std::filesystem::exists(ScratchFile(kScratchMask, ".png")));
}

// The mask's white half shows the picture, its black half lets the frame
// through, and the stretched edge between them blends.
TEST(Mask, HalfWhiteMaskCutsThePicture) {
  test::GuiApp();
  test::TempDir dir;
  PackageContent c;
  c.masks.push_back(MaskEntry(1, Encode(HalfWhite(4, 2), "PNG"), true));
  const std::string file = dir.File("show.scr");
  const Package p = WriteAndRead(file, c);
  QImage mask;
  ASSERT_TRUE(LoadMask(0, mask, p, file));

  QImage picture = Solid(40, 20, QColor(0, 200, 0));
  ApplyMaskAlpha(picture, mask);
  ASSERT_EQ(picture.size(), QSize(40, 20));
  EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(picture.pixel(1, 10), qRgba(0, 200, 0, 255));
  EXPECT_EQ(qAlpha(picture.pixel(38, 10)), 0);
  // The soft edge: partly opaque, still the picture's colour.
  const QRgb edge = picture.convertToFormat(QImage::Format_ARGB32).pixel(20, 10);
  EXPECT_GT(qAlpha(edge), 0);
  EXPECT_LT(qAlpha(edge), 255);
  EXPECT_NEAR(qGreen(edge), 200, 2);
  EXPECT_EQ(qRed(edge), 0);

  QImage frame = Solid(40, 20, Qt::blue);
  QPainter(&frame).drawImage(0, 0, picture);
  EXPECT_EQ(frame.pixel(1, 10), qRgb(0, 200, 0));
  EXPECT_EQ(frame.pixel(38, 10), qRgb(0, 0, 255));
}

// Opacity is the mask's blue channel, whatever its red and green say; no
// mask at all leaves nothing opaque.
TEST(Mask, OpacityComesFromTheBlueChannel) {
  QImage blueYellow = Solid(2, 1, QColor(255, 255, 0));
  blueYellow.setPixel(0, 0, qRgb(0, 0, 255));
  const struct {
    const char* what;
    QImage mask;
    int leftAlpha, rightAlpha;
  } cases[] = {
      {"blue, yellow", blueYellow, 255, 0},
      {"none", QImage(), 0, 0},
  };
  for (const auto& k : cases) {
    QImage picture = Solid(8, 4, Qt::red);
    ApplyMaskAlpha(picture, k.mask);
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(qAlpha(picture.pixel(0, y)), k.leftAlpha) << k.what;
      EXPECT_EQ(qAlpha(picture.pixel(7, y)), k.rightAlpha) << k.what;
    }
  }
}

// Captions on a grey frame: red text in a blue box.
constexpr QRgb kGrey = 0xFF808080, kBlue = 0xFF0000FF, kRed = 0xFFFF0000, kBlack = 0xFF000000;

class Caption : public ::testing::Test {
 protected:
  void SetUp() override { test::GuiApp(); }

  static TextBlockStyle Style() {
    TextBlockStyle s;
    s.color = 0x000000FF;
    s.backColor = 0x00FF0000;
    s.fontName = "DejaVu Sans";
    s.size = 12;
    return s;
  }
  static QImage Draw(const QString& text, const TextBlockStyle& s, QSize size = QSize(200, 100)) {
    QImage frame = Solid(size.width(), size.height(), QColor(kGrey));
    DrawTextBlock(frame, text, s);
    return frame;
  }
  // Pixels that are neither frame nor box.
  static std::vector<QPoint> Ink(const QImage& img) {
    std::vector<QPoint> out;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != kGrey && img.pixel(x, y) != kBlue) out.emplace_back(x, y);
    return out;
  }
  static QRect Bounds(const std::vector<QPoint>& pts) {
    QRect r;
    for (const QPoint& p : pts) r |= QRect(p, QSize(1, 1));
    return r;
  }
};

// The box is the text's rectangle grown by 5 pixels on every side; checked
// at its corners where an anchor fixes them, whatever the font measures.
TEST_F(Caption, BoxIsFivePixelsLargerThanTheTextAndTransparentLeavesTheFrame) {
  for (bool smooth : {false, true})
    for (bool transparent : {false, true}) {
      TextBlockStyle s = Style();
      s.smooth = smooth;
      s.transparent = transparent;
      s.marginX = 20;
      s.marginY = 12;
      s.position = 0;
      const QImage topLeft = Draw("Caption\r\nline two", s);
      s.position = 4;
      const QImage bottomRight = Draw("Caption\r\nline two", s);
      const QRgb box = transparent ? kGrey : kBlue;
      const auto where = ::testing::Message()
                         << "smooth " << smooth << " transparent " << transparent;
      EXPECT_EQ(topLeft.pixel(15, 7), box) << where;
      EXPECT_EQ(topLeft.pixel(19, 11), box) << where;
      EXPECT_EQ(topLeft.pixel(14, 7), kGrey) << where;
      EXPECT_EQ(topLeft.pixel(15, 6), kGrey) << where;
      EXPECT_EQ(bottomRight.pixel(184, 92), box) << where;
      EXPECT_EQ(bottomRight.pixel(185, 92), kGrey) << where;
      EXPECT_EQ(bottomRight.pixel(184, 93), kGrey) << where;
      // The text lies inside its rectangle, in the text colour.
      for (const QImage* img : {&topLeft, &bottomRight}) {
        const std::vector<QPoint> ink = Ink(*img);
        ASSERT_FALSE(ink.empty()) << where;
        EXPECT_TRUE(std::any_of(ink.begin(), ink.end(), [&](QPoint p) {
          return img->pixel(p) == kRed;
        })) << where;
      }
      EXPECT_GE(Bounds(Ink(topLeft)).left(), 20) << where;
      EXPECT_GE(Bounds(Ink(topLeft)).top(), 12) << where;
      EXPECT_LE(Bounds(Ink(bottomRight)).right(), 179) << where;
      EXPECT_LE(Bounds(Ink(bottomRight)).bottom(), 87) << where;
    }
}

// The shadow is the text again, black, one pixel right and down, under the
// text: wherever it shows, the text covers the pixel up and left of it.
TEST_F(Caption, ShadowLiesOnePixelRightAndDownUnderTheText) {
  for (bool smooth : {false, true}) {
    TextBlockStyle s = Style();
    s.smooth = smooth;
    s.marginX = s.marginY = 10;
    const QImage plain = Draw("Shadow\r\nWW", s);
    s.shadow = true;
    const QImage shadowed = Draw("Shadow\r\nWW", s);
    int shadowPixels = 0;
    for (int y = 1; y < plain.height(); ++y)
      for (int x = 1; x < plain.width(); ++x) {
        if (plain.pixel(x, y) != kBlue || shadowed.pixel(x, y) == kBlue) continue;
        ++shadowPixels;
        ASSERT_NE(plain.pixel(x - 1, y - 1), kBlue)
            << "smooth " << smooth << " at " << x << "," << y;
        if (!smooth) {
          ASSERT_EQ(shadowed.pixel(x, y), kBlack) << x << "," << y;
        }
      }
    EXPECT_GT(shadowPixels, 20) << "smooth " << smooth;
    // Without a shadow nothing is black.
    const std::vector<QPoint> ink = Ink(plain);
    EXPECT_TRUE(
        std::none_of(ink.begin(), ink.end(), [&](QPoint p) { return plain.pixel(p) == kBlack; }));
  }
}

// The plain path draws without anti-aliasing: only box, text and shadow
// colours; the smooth one blends the edges.
TEST_F(Caption, OnlyTheSmoothPathBlendsGlyphEdges) {
  for (bool smooth : {false, true}) {
    TextBlockStyle s = Style();
    s.smooth = smooth;
    s.shadow = true;
    s.marginX = s.marginY = 10;
    const QImage img = Draw("Rounded text", s);
    const std::vector<QPoint> ink = Ink(img);
    ASSERT_FALSE(ink.empty());
    const bool blended = std::any_of(ink.begin(), ink.end(), [&](QPoint p) {
      return img.pixel(p) != kRed && img.pixel(p) != kBlack;
    });
    EXPECT_EQ(blended, smooth);
  }
}

// A second line is the first one again, lower by a line height, whichever
// line break separates them.
TEST_F(Caption, SecondLineRepeatsTheFirstOneLineLower) {
  for (bool smooth : {false, true})
    for (const char* lf : {"\r\n", "\n", "\r"}) {
      TextBlockStyle s = Style();
      s.smooth = smooth;
      s.transparent = true;
      s.marginX = s.marginY = 10;
      const QImage one = Draw("IHI", s);
      const QImage two = Draw(QString("IHI") + lf + "IHI", s);
      const QRect b1 = Bounds(Ink(one));
      const QRect b2 = Bounds(Ink(two));
      const auto where = ::testing::Message() << "smooth " << smooth << " break " << int(lf[0]);
      ASSERT_FALSE(b1.isEmpty()) << where;
      const int step = b2.bottom() - b1.bottom();
      EXPECT_GT(step, b1.height()) << where;
      for (int y = 0; y < two.height(); ++y)
        for (int x = 0; x < two.width(); ++x) {
          QRgb expected = one.pixel(x, y);
          if (expected == kGrey && y >= step) expected = one.pixel(x, y - step);
          ASSERT_EQ(two.pixel(x, y), expected) << where << " at " << x << "," << y;
        }
    }
}

// Font style bits, each seen in the glyphs of "I I I": underline and
// strike-out join them with a line (below them and through them), bold
// thickens them, italic slants them.
TEST_F(Caption, FontStyleBitsShowInTheGlyphs) {
  TextBlockStyle s = Style();
  s.transparent = true;
  s.size = 20;
  s.marginX = s.marginY = 10;
  auto draw = [&](int32_t style) {
    s.style = style;
    return Draw("I I I", s);
  };
  // Rows in which the ink runs unbroken over most of the text's width.
  auto joinedRows = [](const QImage& img, const QRect& bounds) {
    std::vector<int> rows;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
      int run = 0, best = 0;
      for (int x = bounds.left(); x <= bounds.right(); ++x) {
        run = img.pixel(x, y) != kGrey ? run + 1 : 0;
        best = std::max(best, run);
      }
      if (best * 10 >= bounds.width() * 9) rows.push_back(y);
    }
    return rows;
  };
  auto count = [](const QImage& img) { return Ink(img).size(); };

  const QImage regular = draw(0);
  const QRect glyphs = Bounds(Ink(regular));
  ASSERT_FALSE(glyphs.isEmpty());
  EXPECT_TRUE(joinedRows(regular, glyphs).empty());

  for (int32_t style : {1, 3, 9}) {
    const QImage img = draw(style);
    const std::vector<int> rows = joinedRows(img, Bounds(Ink(img)));
    ASSERT_FALSE(rows.empty()) << style;
    EXPECT_GT(rows.back(), glyphs.bottom()) << "underline below the glyphs, style " << style;
  }
  for (int32_t style : {8, 9}) {
    const QImage img = draw(style);
    const std::vector<int> rows = joinedRows(img, Bounds(Ink(img)));
    ASSERT_FALSE(rows.empty()) << style;
    EXPECT_GT(rows.front(), glyphs.top()) << "strike-out through the glyphs, style " << style;
    EXPECT_LT(rows.front(), glyphs.bottom()) << style;
  }
  for (int32_t style : {2, 3}) EXPECT_GT(count(draw(style)), count(regular) * 5 / 4) << style;

  // Italic: the first I's top row starts further right than its bottom row.
  auto firstInk = [](const QImage& img, int y) {
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != kGrey) return x;
    return -1;
  };
  const QImage italic = draw(4);
  const QRect ib = Bounds(Ink(italic));
  EXPECT_EQ(firstInk(regular, glyphs.top()), firstInk(regular, glyphs.bottom()));
  EXPECT_GT(firstInk(italic, ib.top()), firstInk(italic, ib.bottom()));
}

Package CaptionPackage(const std::string& text, const std::string& font) {
  Package p;
  ItemRecord item;
  item.captionText = text;
  item.captionFontName = font;
  item.captionFontSize = 12;
  item.captionColor = 0x000000FF;
  item.captionBackColor = 0x00FF0000;
  item.captionPosition = 0;
  item.captionMarginX = 30;
  item.captionMarginY = 10;
  p.items.push_back(item);
  return p;
}

TEST_F(Caption, ItemCaptionUsesTheItemsRecordAndLatin1Text) {
  const QImage blank = Solid(200, 100, QColor(kGrey));
  // Empty font name and a font nobody has both draw, through a substitute.
  for (const char* font : {"", "No Such Font Anywhere"}) {
    QImage frame = blank;
    DrawItemCaption(0, frame, CaptionPackage("Caf\xE9", font));
    EXPECT_EQ(frame.pixel(25, 5), kBlue) << font;  // box: marginX 30, marginY 10, grown by 5
    EXPECT_EQ(frame.pixel(24, 5), kGrey) << font;
    EXPECT_EQ(frame.pixel(25, 4), kGrey) << font;
    EXPECT_FALSE(Ink(frame).empty()) << font;
  }
  // The record's bytes are Latin-1: E9 is an e with an acute accent.
  QImage fromRecord = blank;
  DrawItemCaption(0, fromRecord, CaptionPackage("Caf\xE9", "DejaVu Sans"));
  TextBlockStyle s = Style();
  s.marginX = 30;
  s.marginY = 10;
  EXPECT_EQ(fromRecord, Draw(QString::fromUtf8("Caf\u00E9"), s));

  // No caption: nothing for an empty text, a negative index or one past the items.
  const Package withText = CaptionPackage("text", "");
  const Package empty = CaptionPackage("", "");
  const struct {
    int32_t index;
    const Package* package;
  } none[] = {{-1, &withText}, {1, &withText}, {0, &empty}};
  for (const auto& k : none) {
    QImage frame = blank;
    DrawItemCaption(k.index, frame, *k.package);
    EXPECT_EQ(frame, blank) << k.index;
  }
}

}  // namespace
}  // namespace saver
