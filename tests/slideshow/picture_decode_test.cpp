/*
 * Checks picture decoding, JPEG shrinking and the mirror, flip and grey flags against images whose
 * pixels are known beforehand. Helpers draw a picture in memory and encode it to bytes through Qt,
 * libjpeg or the GIF writer; some tests then splice, cut or damage those bytes. The fixture stores
 * the result in a temporary directory under a chosen name, because both the extension and the
 * content steer how a file is decoded. The tests then compare size, pixel format and probe pixels
 * of the decoded image, or expect a null image.
 */
#include "slideshow/picture_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <jpeglib.h>

#include "support/gif_writer.h"
#include "support/test_files.h"

namespace saver {
namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kYellow = 0xFFFFFF00;

// Four solid quadrants: red, green / blue, yellow.
QImage Quadrants(int w = 64, int h = 48) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kYellow));
  return img;
}

// Probes the middle of each quadrant, far from the borders where JPEG compression blends colours.
// The probes follow the size of the image given, so a shrunk result can be checked too: 64 x 48 is
// probed first at (16, 12), 16 x 12 at (4, 3).
void ExpectQuadrants(const QImage& img, int tolerance) {
  const int w = img.width(), h = img.height();
  const struct {
    int x, y;
    QRgb want;
  } probes[] = {{w / 4, h / 4, kRed},
                {3 * w / 4, h / 4, kGreen},
                {w / 4, 3 * h / 4, kBlue},
                {3 * w / 4, 3 * h / 4, kYellow}};
  for (const auto& p : probes) {
    const QRgb got = img.pixel(p.x, p.y);
    EXPECT_LE(std::abs(qRed(got) - qRed(p.want)), tolerance) << p.x << "," << p.y;
    EXPECT_LE(std::abs(qGreen(got) - qGreen(p.want)), tolerance) << p.x << "," << p.y;
    EXPECT_LE(std::abs(qBlue(got) - qBlue(p.want)), tolerance) << p.x << "," << p.y;
  }
}

// RGB32 pixels must carry 0xFF in their unused byte: the drawing code copies them as they are.
bool OpaqueBytes(const QImage& img) {
  for (int y = 0; y < img.height(); ++y) {
    // Reads the raw scan line because QImage::pixel() fills in the alpha of an RGB32 image itself
    // and would hide a wrong byte. The cast needs a format of 32 bits per pixel, so check the
    // format along with this.
    const auto* p = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(p[x]) != 255) return false;
  }
  return true;
}

// Encodes into memory; a negative quality keeps the writer's default. A failed write is reported
// but does not stop the test, so the caller then gets whatever bytes were written.
QByteArray Encode(const QImage& img, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  EXPECT_TRUE(writer.write(img)) << format << ": " << writer.errorString().toStdString();
  return bytes;
}

// Returns void because the ASSERT macros need that. A failed ASSERT leaves this function alone,
// and the calling test runs on. The file is closed when `f` goes out of scope, so the bytes are on
// disk before a decoder opens the path.
void WriteFile(const std::string& path, const QByteArray& bytes) {
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A GIF with a 4-colour table, one full frame per entry of `frames`, and
// `transparent` as the transparent index (-1: none).
QByteArray MakeGif(int w, int h, const std::vector<QRgb>& palette,
                   const std::vector<std::vector<int>>& frames, int transparent) {
  std::vector<test::GifFrame> gifFrames;
  for (const auto& pixels : frames) {
    test::GifFrame f;
    f.pixels = pixels;
    // The same transparent index goes to all frames; the other fields of the frame keep their
    // defaults.
    f.transparent = transparent;
    gifFrames.push_back(f);
  }
  return test::MakeGif(w, h, palette, gifFrames);
}

// Joins single-picture icon files into one icon file.
QByteArray JoinIcons(const std::vector<QByteArray>& icons) {
  const int count = int(icons.size());
  // The length is given because the text holds zero bytes, which would otherwise end it at once.
  QByteArray header("\0\0\1\0", 4);
  header.append(char(count)).append(char(0));
  QByteArray entries, data;
  // Data starts after the header and all entries: for two icons at 6 + 32 = 38. The second picture
  // then starts at 38 plus the size of the first.
  int offset = 6 + 16 * count;
  for (const QByteArray& ico : icons) {
    EXPECT_EQ(ico[4], 1);  // one picture each
    QByteArray entry = ico.mid(6, 16);
    // Sizes and offsets are little-endian. The unsigned casts keep a byte of 0x80 or more from
    // turning negative and spoiling the OR.
    const int size = int(static_cast<unsigned char>(entry[8])) |
                     int(static_cast<unsigned char>(entry[9])) << 8 |
                     int(static_cast<unsigned char>(entry[10])) << 16;
    // The old offset sits 12 bytes into the entry, so at 6 + 12 = 18 in the file. Two bytes are
    // enough, as the data of a one-picture file can start right after byte 22.
    const int from = int(static_cast<unsigned char>(ico[18])) |
                     int(static_cast<unsigned char>(ico[19])) << 8;
    for (int i = 0; i < 4; ++i) entry[12 + i] = char((offset >> (8 * i)) & 0xFF);
    entries.append(entry);
    data.append(ico.mid(from, size));
    offset += size;
  }
  return header + entries + data;
}

// A CMYK JPEG as print workflows write it (libjpeg adds the Adobe marker,
// so the inks are stored inverted).
QByteArray MakeCmykJpeg(int w, int h, unsigned char c, unsigned char m, unsigned char y,
                        unsigned char k) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  // The error manager must be in place before the compressor is created, since creation can
  // already report errors. The standard one ends the process on a fatal error.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // With a null buffer libjpeg allocates the memory itself and may move it as it grows. `out` and
  // `outSize` are therefore read after jpeg_finish_compress, and the caller has to free the
  // buffer.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  // The defaults depend on the input colour space, so size, component count and colour space are
  // set before this call, and the quality after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // One row serves the whole picture, as it is a single colour. The four values are stored as
  // passed in, so the caller gives them already inverted.
  std::vector<unsigned char> row(size_t(w) * 4);
  for (int x = 0; x < w; ++x) {
    row[size_t(x) * 4 + 0] = c;
    row[size_t(x) * 4 + 1] = m;
    row[size_t(x) * 4 + 2] = y;
    row[size_t(x) * 4 + 3] = k;
  }
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
  std::free(out);
  return bytes;
}

// Googletest builds a new fixture for each test, so files of one test are not seen by another.
class PictureDecode : public ::testing::Test {
 protected:
  // Returns the path so that the call can sit inside DecodePicture(...). Writing a name again
  // replaces the old content, which tests that loop over one name depend on.
  std::string Write(const std::string& name, const QByteArray& bytes) {
    const std::string path = dir_.File(name);
    WriteFile(path, bytes);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(PictureDecode, OpaqueFormatsGiveRgb32WithTheirColours) {
  const QImage source = Quadrants();
  const struct {
    const char* name;
    const char* format;
    // JPEG changes colours slightly even at quality 100; the lossless formats must come back
    // exactly.
    int tolerance;
  } cases[] = {
      {"a.jpg", "jpeg", 6}, {"a.png", "png", 0},   {"a.bmp", "bmp", 0},
      {"a.tif", "tiff", 0}, {"a.TIFF", "tiff", 0}, {"a.ico", "ico", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = DecodePicture(Write(c.name, Encode(source, c.format, 100)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), source.size());
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    EXPECT_TRUE(OpaqueBytes(img));
    ExpectQuadrants(img, c.tolerance);
  }
}

TEST_F(PictureDecode, JpegExtensionsGoThroughTheScalingDecoder) {
  const QByteArray jpeg = Encode(Quadrants(64, 48), "jpeg", 100);
  // Only the libjpeg path shrinks: a quarter-size result proves it was taken.
  for (const char* name : {"p.jpg", "p.JPG", "p.jpeg", "p.Jpe", "p.jfif", "p.JFIF"}) {
    SCOPED_TRACE(name);
    // 64 x 48 over 16 x 12 is exactly 4, a scale libjpeg can apply while decoding.
    const QImage img = DecodePicture(Write(name, jpeg), QSize(16, 12));
    EXPECT_EQ(img.size(), QSize(16, 12));
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    ExpectQuadrants(img, 8);
  }
  // The same bytes under another name are read at full size; a dot in a
  // folder name is no extension.
  EXPECT_EQ(DecodePicture(Write("p.jpgx", jpeg), QSize(16, 12)).size(), QSize(64, 48));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir_.File("f.jpg"))));
  EXPECT_EQ(DecodePicture(Write("f.jpg/noext", jpeg), QSize(16, 12)).size(), QSize(64, 48));
}

// The result is the largest of 1, 2, 4 and 8 that leaves both sides at least as long as the
// target. For 64 x 48 and a target of 17 x 12, 4 would give a width of 16, so 2 is expected. A
// target with an empty side means full size.
TEST(JpegScale, DenominatorKeepsAtLeastTheTarget) {
  const struct {
    int w, h;
    QSize target;
    int denom;
  } cases[] = {
      {64, 48, QSize(16, 12), 4}, {64, 48, QSize(17, 12), 2}, {64, 48, QSize(16, 13), 2},
      {64, 48, QSize(8, 6), 8},   {64, 48, QSize(1, 1), 8},   {64, 48, QSize(33, 1), 1},
      {63, 47, QSize(8, 6), 8},  // libjpeg rounds up: 63/8 -> 8
      {63, 47, QSize(9, 6), 4},   {64, 48, QSize(), 1},       {64, 48, QSize(0, 10), 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JpegScaleDenominator(c.w, c.h, c.target), c.denom)
        << c.w << "x" << c.h << " to " << c.target.width() << "x" << c.target.height();
}

// Checks the real output size for the same rule, from memory rather than from a file. 63 x 47 for
// a target of 30 x 20 is halved and rounded up to 32 x 24; a quarter would give 16 x 12, which is
// too small. For 40 x 20 even the half is too narrow, so the picture stays whole.
TEST_F(PictureDecode, ScaledJpegIsNeverSmallerThanTheTarget) {
  const QByteArray jpeg = Encode(Quadrants(63, 47), "jpeg", 100);
  const struct {
    QSize target;
    QSize expected;
  } cases[] = {
      {QSize(8, 6), QSize(8, 6)},     {QSize(9, 6), QSize(16, 12)}, {QSize(30, 20), QSize(32, 24)},
      {QSize(40, 20), QSize(63, 47)}, {QSize(), QSize(63, 47)},
  };
  for (const auto& c : cases) {
    const QImage img = DecodeJpeg(reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                  size_t(jpeg.size()), c.target);
    EXPECT_EQ(img.size(), c.expected) << c.target.width() << "x" << c.target.height();
  }
}

TEST_F(PictureDecode, GreyAndCmykJpegsComeOutAsRgb) {
  QImage grey(16, 16, QImage::Format_Grayscale8);
  grey.fill(QColor(100, 100, 100));
  const QImage g = DecodePicture(Write("g.jpg", Encode(grey, "jpeg", 100)));
  ASSERT_FALSE(g.isNull());
  EXPECT_EQ(g.format(), QImage::Format_RGB32);
  EXPECT_TRUE(OpaqueBytes(g));
  EXPECT_NEAR(qRed(g.pixel(8, 8)), 100, 2);
  // Equal channels show that the one grey value was spread over the colours without a tint.
  EXPECT_EQ(qRed(g.pixel(8, 8)), qBlue(g.pixel(8, 8)));

  // Stored inverted: 255 means no ink, so this is full magenta and yellow: red.
  const QImage c = DecodePicture(Write("c.jpg", MakeCmykJpeg(16, 16, 255, 0, 0, 255)));
  ASSERT_FALSE(c.isNull());
  EXPECT_EQ(c.format(), QImage::Format_RGB32);
  const QRgb px = c.pixel(8, 8);
  EXPECT_GE(qRed(px), 250);
  EXPECT_LE(qGreen(px), 5);
  EXPECT_LE(qBlue(px), 5);
}

TEST_F(PictureDecode, PngAlphaIsPremultipliedAndOpaqueAlphaIsDropped) {
  QImage src(8, 8, QImage::Format_ARGB32);
  src.fill(kRed);
  // Green with alpha 0: premultiplying wipes the colour as well, so the whole pixel becomes 0.
  src.setPixel(0, 0, qRgba(0, 255, 0, 0));
  src.setPixel(1, 0, qRgba(0, 0, 255, 128));
  const QImage img = DecodePicture(Write("alpha.png", Encode(src, "png")));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(img.pixel(0, 0), 0u);
  // For this format pixel() returns the stored, premultiplied value. Blue 255 at alpha 128 is kept
  // as blue 128, so 0x80000080.
  EXPECT_EQ(img.pixel(1, 0), qPremultiply(qRgba(0, 0, 255, 128)));
  EXPECT_EQ(img.pixel(5, 5), kRed);

  // An alpha channel with nothing see-through is an opaque picture.
  QImage opaque(8, 8, QImage::Format_ARGB32);
  opaque.fill(kBlue);
  const QImage o = DecodePicture(Write("opaque.png", Encode(opaque, "png")));
  EXPECT_EQ(o.format(), QImage::Format_RGB32);
  EXPECT_EQ(o.pixel(3, 3), kBlue);
}

TEST_F(PictureDecode, GifGivesItsFirstFrameWithTransparency) {
  const std::vector<QRgb> palette = {kRed, kGreen, kBlue, kYellow};
  // 3 x 2: frame 1 has index 3 transparent at (2,1); frame 2 is all blue.
  const QImage img = DecodePicture(
      Write("anim.gif", MakeGif(3, 2, palette, {{0, 1, 2, 0, 1, 3}, {2, 2, 2, 2, 2, 2}}, 3)));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(3, 2));
  EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
  // Red here shows that frame 1 was taken, as frame 2 is blue everywhere.
  EXPECT_EQ(img.pixel(0, 0), kRed);
  EXPECT_EQ(img.pixel(1, 0), kGreen);
  EXPECT_EQ(img.pixel(2, 0), kBlue);
  EXPECT_EQ(img.pixel(1, 1), kGreen);
  EXPECT_EQ(qAlpha(img.pixel(2, 1)), 0);

  // Without a transparent index the result is plain RGB32. The upper-case extension is covered on
  // the way.
  const QImage plain = DecodePicture(Write("plain.GIF", MakeGif(2, 1, palette, {{1, 2}}, -1)));
  EXPECT_EQ(plain.format(), QImage::Format_RGB32);
  EXPECT_EQ(plain.pixel(0, 0), kGreen);
  EXPECT_EQ(plain.pixel(1, 0), kBlue);
}

TEST_F(PictureDecode, IconGivesItsLargestPicture) {
  QImage small(16, 16, QImage::Format_RGB32);
  small.fill(kRed);
  QImage large(48, 48, QImage::Format_ARGB32);
  large.fill(kGreen);
  large.setPixel(0, 0, qRgba(0, 0, 0, 0));
  // The small picture comes first in the file, so a reader that simply took the first one would
  // fail the size check.
  const QImage img = DecodePicture(
      Write("i.ico", JoinIcons({Encode(small, "ico"), Encode(large, "ico")})));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(48, 48));
  EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(img.pixel(10, 10), kGreen);
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
}

// The reader of the extension goes first; a file it refuses is still read
// by the reader its content fits.
TEST_F(PictureDecode, AFileNamedForAnotherFormatIsReadByItsContent) {
  const QImage source = Quadrants();
  // No .jpg name stands here: PNG bytes named .jpg are expected to give a null image, as the
  // damaged-file cases show.
  const struct {
    const char* name;
    const char* format;
  } cases[] = {{"png-bytes.bmp", "png"}, {"bmp-bytes.png", "bmp"}, {"tiff-bytes.ico", "tiff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = DecodePicture(Write(c.name, Encode(source, c.format, 100)));
    ASSERT_FALSE(img.isNull());
    ExpectQuadrants(img, 0);
  }
}

TEST_F(PictureDecode, DamagedFilesGiveNullImages) {
  const QByteArray jpeg = Encode(Quadrants(), "jpeg", 90);
  const QByteArray png = Encode(Quadrants(), "png");

  QByteArray zeroWidth = jpeg;
  const qsizetype sof = zeroWidth.indexOf(QByteArray("\xFF\xC0", 2));
  // A failed search gives -1, and the writes below would then hit bytes 6 and 7 instead of the
  // width.
  ASSERT_GT(sof, 0);
  zeroWidth[sof + 7] = 0;  // width, big-endian after length and precision
  zeroWidth[sof + 8] = 0;
  QByteArray noise = QByteArray("\xFF\xD8", 2);
  // The mask clears the top bit, giving 11, 48, 85 and so on. No byte can be 0xFF, so no further
  // marker follows the start marker.
  for (int i = 0; i < 500; ++i) noise.append(char((i * 37 + 11) & 0x7F));

  // The cuts fall at different depths: 20 bytes of a PNG are the 8-byte signature, 8 bytes of
  // chunk header and the width, without the height. Half a PNG must give null, unlike a JPEG cut
  // within its scan.
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty.jpg", QByteArray()},         {"png-bytes.jpg", png},
      {"noise-after-start.jpg", noise},    {"zero-width.jpg", zeroWidth},
      {"header-only.jpg", jpeg.left(100)}, {"cut.png", png.left(png.size() / 2)},
      {"cut-header.png", png.left(20)},    {"garbage.bmp", QByteArray("BM not really a bitmap")},
      {"text.txt", QByteArray("hello")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(DecodePicture(Write(c.name, c.bytes)).isNull());
  }
  EXPECT_TRUE(DecodePicture(dir_.File("missing.jpg")).isNull());
  EXPECT_TRUE(DecodePicture(dir_.File("missing.png")).isNull());
  EXPECT_TRUE(DecodeJpeg(nullptr, 0).isNull());
}

TEST_F(PictureDecode, JpegCutInItsScanKeepsItsSize) {
  // libjpeg pads a stream cut short; the top rows that arrived are kept.
  const QByteArray jpeg = Encode(Quadrants(64, 48), "jpeg", 100);
  const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
  ASSERT_GT(scan, 0);
  // Keeps everything before the scan and half of what follows: with the scan at 600 of 1000 bytes,
  // 800 would remain.
  const QImage img = DecodePicture(Write("cut.jpg", jpeg.left(scan + (jpeg.size() - scan) / 2)));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(64, 48));
  // This probe is the middle of the red quadrant, in the upper half. The lower rows are not
  // checked, since their data may be missing.
  EXPECT_NEAR(qRed(img.pixel(16, 12)), 255, 6);
}

TEST_F(PictureDecode, JpegFileReadAcrossChunksAndCutInASegment) {
  // A comment segment of nearly 64 KiB right after the start marker: the
  // file is read in several pieces and the segment is skipped across them.
  const QByteArray plain = Encode(Quadrants(64, 48), "jpeg", 95);
  QByteArray comment("\xFF\xFE", 2);
  // The length counts its own two bytes, so 65520 means 65518 bytes of filler. It is stored high
  // byte first.
  const int length = 0xFFF0;
  comment.append(char(length >> 8)).append(char(length & 0xFF));
  comment.append(QByteArray(length - 2, 'c'));
  // The segment goes between the 2-byte start marker and the rest, where a decoder has to skip it
  // before it reaches the picture.
  const QByteArray jpeg = plain.left(2) + comment + plain.mid(2);
  ASSERT_GT(jpeg.size(), 64 << 10);

  const QImage fromFile = DecodePicture(Write("long.jpg", jpeg));
  const QImage fromMemory = DecodeJpeg(reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                       size_t(jpeg.size()));
  ASSERT_FALSE(fromFile.isNull());
  EXPECT_EQ(fromFile, fromMemory);
  ExpectQuadrants(fromFile, 8);

  // Cut inside the segment: no picture, and no endless reading at the end.
  for (qsizetype cut : {qsizetype(6), qsizetype(40000), qsizetype(2 + length)}) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(DecodePicture(Write("cut-comment.jpg", jpeg.left(cut))).isNull());
  }
}

TEST(ImageFlags, MirrorFlipAndGrey) {
  // 3 x 2:  a b c
  //         d e f
  const QRgb a = qRgb(255, 0, 0), b = qRgb(0, 255, 0), c = qRgb(0, 0, 255);
  const QRgb d = qRgb(10, 20, 30), e = qRgb(200, 200, 200), f = qRgb(1, 2, 3);
  QImage src(3, 2, QImage::Format_RGB32);
  const QRgb grid[2][3] = {{a, b, c}, {d, e, f}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.setPixel(x, y, grid[y][x]);

  auto grey = [](int v) { return qRgb(v, v, v); };
  const struct {
    // Bit 1 mirrors left to right, bit 2 flips top to bottom, bit 4 turns to grey; they combine,
    // so 3 is a half turn. Grey weighs red, green and blue by 0.3, 0.6 and 0.1: 1, 2, 3 gives 1.8,
    // so 2.
    int flags;
    std::vector<QRgb> rows;
  } cases[] = {
      {0, {a, b, c, d, e, f}},
      {1, {c, b, a, f, e, d}},
      {2, {d, e, f, a, b, c}},
      {3, {f, e, d, c, b, a}},
      // round half to even: 76.5 -> 76, 25.5 -> 26; 10,20,30 -> 3+12+3
      {4, {grey(76), grey(153), grey(26), grey(18), grey(200), grey(2)}},
      {5, {grey(26), grey(153), grey(76), grey(2), grey(200), grey(18)}},
      {8, {a, b, c, d, e, f}},  // unknown bits are ignored
  };
  for (const auto& t : cases) {
    QImage img = src.copy();
    ApplyImageFlags(img, t.flags);
    ASSERT_EQ(img.size(), src.size());
    EXPECT_EQ(img.format(), QImage::Format_RGB32) << t.flags;
    // Expected pixels are listed row by row: index 4 is column 1 of row 1.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(img.pixel(i % 3, i / 3), t.rows[size_t(i)])
          << "flags " << t.flags << " pixel " << i;
  }
  EXPECT_EQ(src.pixel(0, 0), a);  // the copy was changed, not the source
}

TEST(ImageFlags, GreyKeepsAlphaAndWorksOnStraightColour) {
  QImage img(2, 1, QImage::Format_ARGB32_Premultiplied);
  img.setPixel(0, 0, qPremultiply(qRgba(255, 0, 0, 128)));
  img.setPixel(1, 0, 0);
  ApplyImageFlags(img, kImageFlagGrey);
  EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
  // Red 255 weighs 76 as grey; at alpha 128 that is stored as 38 in each colour, with the alpha
  // unchanged.
  EXPECT_EQ(img.pixel(0, 0), qPremultiply(qRgba(76, 76, 76, 128)));
  EXPECT_EQ(img.pixel(1, 0), 0u);

  QImage null;
  // All three known bits are set on an image without pixels; it must simply stay null.
  ApplyImageFlags(null, 7);
  EXPECT_TRUE(null.isNull());
}

}  // namespace
}  // namespace saver
