// Writes the seed corpora of the fuzz targets with the project's own
// writers: packages from the package writer, GIFs and movie headers from
// the test writers, pictures from Qt's writers, manifests the tool reads.
// Usage: fuzz_seeds <folder>; one sub-folder per target.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "package/package_writer.h"
#include "support/gif_writer.h"
#include "support/swf_writer.h"

using namespace saver;
namespace fs = std::filesystem;

namespace {

// The output folder, set in main before the first generator runs. Put builds each path from it, so
// nothing may call Put earlier.
std::string root;

// The other two overloads convert their data to Bytes and end here. Creating the folder on each
// call is harmless when it exists, so generators may write to targets in whatever order they like.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(root + "/" + target);
  WriteFileBytes(root + "/" + target + "/" + name, bytes);
}
// Callers wrap literals in std::string: a bare literal converts equally well to QByteArray, and
// the call would be ambiguous.
void Put(const std::string& target, const std::string& name, const std::string& text) {
  Put(target, name, Bytes(text.begin(), text.end()));
}
void Put(const std::string& target, const std::string& name, const QByteArray& b) {
  Put(target, name, Bytes(b.begin(), b.end()));
}

// With alpha, the picture mixes half-transparent red on the left, opaque green at the top right
// and a fully transparent lower right quarter under the diagonal. Without it that quarter comes
// out black, since RGB32 holds no transparency.
QImage TestPicture(int w, int h, bool alpha) {
  QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.fillRect(0, 0, w / 2, h, QColor(200, 30, 30, alpha ? 128 : 255));
  p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
  p.drawLine(0, 0, w - 1, h - 1);
  return img;
}

// A negative quality leaves the writer's default. A failed write is only reported: the caller
// still gets the bytes so far, perhaps none, and stores them as a seed.
QByteArray Encode(const QImage& img, const char* format, int quality = -1) {
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, format);
  if (quality >= 0) w.setQuality(quality);
  if (!w.write(img))
    std::fprintf(stderr, "cannot write %s: %s\n", format, qPrintable(w.errorString()));
  return b;
}

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

void Packages() {
  // Filler that stands where the player program would be, so the reader has to find a package that
  // does not start at byte 0.
  const Bytes player(64, 0x90);
  auto put = [&](const char* name, const PackageContent& c) {
    Bytes file = player;
    const Bytes pkg = BuildPackage(c);
    file.insert(file.end(), pkg.begin(), pkg.end());
    Put("package_fuzzer", name, file);
  };
  PackageContent empty;
  put("empty.pkg", empty);

  PackageContent full;
  full.strings.title() = "Seed";
  full.strings.all[PackageStrings::TranslationTable] = "Screen Saver\r\nClose=Zu";
  full.logo = B("logo bytes logo bytes");
  full.background = B("background");
  full.exitBanner = B("exit banner");
  full.previewImage = B("preview");
  full.flashControl = B("flash");
  full.configBanner = B("config");
  full.header.logoExt = ".GIF";
  // The items differ so that records take several shapes: item 0 is 50 packed bytes with sound 0,
  // item 1 is 80 raw bytes with mask 0, item 2 is 110 packed bytes with neither (-1). The mask and
  // sound added below are what index 0 refers to.
  for (int i = 0; i < 3; ++i) {
    PackageContent::Item item;
    item.record.extension = i == 2 ? ".GIF" : ".JPG";
    item.record.captionText = "Caption " + std::to_string(i);
    item.record.maskIndex = i == 1 ? 0 : -1;
    item.record.soundIndex = i == 0 ? 0 : -1;
    item.data.bytes = B(std::string(size_t(50 + i * 30), char('a' + i)));
    item.data.packed = i != 1;
    full.items.push_back(item);
  }
  PackageContent::Mask mask;
  mask.data.bytes = B("mask bits");
  full.masks.push_back(mask);
  PackageContent::Sound sound;
  sound.record.extension = ".WAV";
  sound.data.bytes = B("RIFF....WAVE");
  sound.data.packed = false;
  full.sounds.push_back(sound);
  for (int i = 0; i < 2; ++i) {
    PackageContent::Melody m;
    m.record.extension = ".MID";
    m.data.bytes = B("MThd melody " + std::to_string(i));
    m.data.packed = i == 0;
    full.melodies.push_back(m);
  }
  put("full.pkg", full);

  PackageContent one;
  PackageContent::Item item;
  item.record.extension = ".PNG";
  item.data.bytes = B(std::string(400, 'x'));
  one.items.push_back(item);
  put("one.pkg", one);
}

void Extracts() {
  // Builds the 11-byte prefix that extract_fuzzer takes off its input: flag, 16-bit offset, packed
  // size, data size. The body follows and is the source the offset counts from.
  auto put = [&](const char* name, bool packed, const Bytes& body, int32_t packedSize,
                 int32_t dataSize, uint16_t offset = 0) {
    Bytes in = {uint8_t(packed), uint8_t(offset), uint8_t(offset >> 8)};
    // Low byte first, as ByteReader::U32 puts them together: 200000 is 0x00030D40 and becomes 40
    // 0D 03 00.
    for (int32_t v : {packedSize, dataSize})
      for (int i = 0; i < 4; ++i) in.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    in.insert(in.end(), body.begin(), body.end());
    Put("extract_fuzzer", name, in);
  };
  const Bytes text = B("Repeated text, repeated text, repeated text. 0123456789 abcdefghij");
  const Bytes packed = Deflate(text);
  put("packed", true, packed, int32_t(packed.size()), int32_t(text.size()));
  // Claims 10 bytes although the stream inflates to 66, so output has to stop at the claimed size.
  put("packed-short", true, packed, int32_t(packed.size()), 10);
  // The packed size is halved along with the body, which keeps the entry inside the source; the
  // stream then ends early instead of failing the range check.
  put("packed-cut", true, Bytes(packed.begin(), packed.begin() + long(packed.size() / 2)),
      int32_t(packed.size() / 2), int32_t(text.size()));
  put("raw", false, text, 0, int32_t(text.size()));
  // Bytes 7 to 26 of the text, "d text, repeated tex"; the packed size is 0 because the fuzzer's
  // range check uses the data size for raw entries.
  put("raw-offset", false, text, 0, 20, 7);
  // A small source with a long output, still below the fuzzer's 1 << 20 cap, so the size is used
  // as given.
  const Bytes big = Deflate(Bytes(200000, 'z'));
  put("packed-long", true, big, int32_t(big.size()), 200000);
}

void Gifs() {
  using test::MakeGif;
  using test::SolidGifFrame;
  const std::vector<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0),
                                     qRgb(0, 0, 255)};
  std::vector<test::GifFrame> three = {SolidGifFrame(8, 6, 1, 100), SolidGifFrame(8, 6, 2, 0),
                                       SolidGifFrame(8, 6, 3, 250)};
  // In GIF terms, disposal 2 clears the frame's area to the background and 3 brings back what was
  // there before. The last frame covers only columns 2-5 and rows 1-3 of the 8 by 6 canvas, so its
  // pixel list must hold 4 * 3 = 12 entries.
  three[1].transparent = 0;
  three[1].disposal = 2;
  three[2].left = 2;
  three[2].top = 1;
  three[2].width = 4;
  three[2].height = 3;
  three[2].pixels.assign(12, 1);
  three[2].disposal = 3;
  const QByteArray loop = MakeGif(8, 6, palette, three, 0);
  const QByteArray once = MakeGif(8, 6, palette, three, -1);
  const QByteArray single = MakeGif(4, 4, palette, {SolidGifFrame(4, 4, 2, 0)});
  for (const char* t : {"gif_timing_fuzzer", "picture_gif_fuzzer"}) {
    Put(t, "loop.gif", loop);
    Put(t, "once.gif", once);
    Put(t, "single.gif", single);
  }
}

void Movies() {
  Put("swf_header_fuzzer", "stored", test::SwfBytes(15, 11000, 8000));
  Put("swf_header_fuzzer", "compressed", test::SwfBytes(16, 12800, 9600, true));
  // The extremes: the largest int32 beside a tiny value, then zeros throughout.
  Put("swf_header_fuzzer", "wide", test::SwfBytes(31, 0x7FFFFFFF, 20));
  Put("swf_header_fuzzer", "zero", test::SwfBytes(0, 0, 0));
}

void Translations() {
  // Mixes CRLF, LF and lone CR line ends, a bracketed and two plain section lines, a repeated
  // Close key, #13 inside a key and its value, an empty value, an empty key and no final line end.
  Put("translation_fuzzer", "table",
      std::string(
          "[Other]\r\nClose=No\r\nScreen Saver\r\nClose=Schliessen\r\nSettings=Einstellungen\r\n"
          "Line one#13line two=Zeile eins#13Zeile zwei\r\nClose=Second\nEmpty=\rScreen Saver\n=x"));
  Put("translation_fuzzer", "empty", std::string());
}

void Settings() {
  // [name index][type 0 integer / 1 string][value]
  auto integer = [](uint8_t name, int32_t v) {
    Bytes b = {name, 0};
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return b;
  };
  auto text = [](uint8_t name, const std::string& s) {
    // The length is a single byte, so s must stay within 255 bytes; the rest of a longer one would
    // be read as further records.
    Bytes b = {name, 1, uint8_t(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    return b;
  };
  Bytes all;
  // Indexed like kNames in settings_fuzzer, so values[0] = 10 is Seconds and gives 00 00 0A 00 00
  // 00. Entry 7, Effect, is written as a string; its 0 here only keeps the later positions
  // aligned.
  const int32_t values[] = {10, 5, 2, 1, 1, 0, 1, 0, 10, 0, 1, 1, 1, 1, 0, 1};
  for (uint8_t k = 0; k < 16; ++k) {
    const Bytes v = k == 7 ? text(7, std::string("\x01\x05\x3C\x78", 4)) : integer(k, values[k]);
    all.insert(all.end(), v.begin(), v.end());
  }
  Put("settings_fuzzer", "all", all);
  // The explicit length is needed because the first byte is zero, where a plain literal would end.
  Put("settings_fuzzer", "effect-damaged", text(7, std::string("\x00\x79\xFF", 3)));
  Put("settings_fuzzer", "seconds-huge", integer(0, 0x7FFFFFFF));
  Put("settings_fuzzer", "speed-negative", integer(8, -5));
  Put("settings_fuzzer", "wrong-type", text(1, "fit"));
}

void Manifests() {
  // The file names must match those manifest_fuzzer writes to its folder. In the raw literal \r\n
  // stays a JSON escape for the parser to decode. Lists mix plain names with objects that carry
  // options.
  Put("manifest_fuzzer", "full.json",
      std::string(
          R"({"strings": {"title": "Seed", "translationTable": "Screen Saver\r\nClose=Zu", "defaultEffects": [1, 2, 120], "reserved": ["a", "b"]},
 "header": {"secondsPerItem": 3, "backgroundColor": "#102030", "backgroundColor2": "0x00FF0000", "exitOnEscape": true, "logoExt": ".GIF", "effectSpeed": 7},
 "logo": "logo.gif", "background": "m.bmp", "exitBanner": "b.png", "previewImage": "m.bmp",
 "items": ["a.jpg", {"file": "b.png", "packed": false, "maskIndex": 0, "soundIndex": 0,
           "captionText": "Hello", "effects": "all", "effectSpeed": 3, "captionColor": 255}],
 "masks": ["m.bmp", {"file": "b.png", "maskFormat": 1}], "sounds": ["s.wav", {"file": "s.wav", "extension": ".WAVE"}],
 "melodies": ["t.mid", {"file": "t.mid", "packed": false}]})"));
  Put("manifest_fuzzer", "one.json", std::string(R"({"items": ["b.png"]})"));
  Put("manifest_fuzzer", "empty.json", std::string("{}"));
  // Names a file that manifest_fuzzer does not put in its folder.
  Put("manifest_fuzzer", "bad.json", std::string(R"({"items": [{"file": "missing.png"}]})"));
}

void Pictures() {
  const QImage opaque = TestPicture(24, 16, false);
  const QImage alpha = TestPicture(16, 24, true);
  struct Format {
    const char* target;
    const char* writer;
  };
  for (const Format f : {Format{"picture_jpeg_fuzzer", "jpeg"}, Format{"picture_png_fuzzer", "png"},
                         Format{"picture_bmp_fuzzer", "bmp"}, Format{"picture_tiff_fuzzer", "tiff"},
                         Format{"picture_ico_fuzzer", "ico"}}) {
    const QByteArray a = Encode(opaque, f.writer, 80);
    // picture_fuzzer takes its choices from the last byte, here whatever the encoder ended on. The
    // 0x4D appended below is 77: size mode 77 % 6 = 5, flags (77 >> 3) & 7 = 1, and bit 0x40 turns
    // the mask on.
    Put(f.target, "opaque", a);
    // A different last byte: another size mode, flags and the mask.
    Put(f.target, "opaque-mode", a + char(0x4D));
    // JPEG has no alpha channel, so it gets no such seed.
    if (std::string(f.writer) != "jpeg") Put(f.target, "alpha", Encode(alpha, f.writer));
  }
  // Greyscale and a progressive-looking small JPEG.
  Put("picture_jpeg_fuzzer", "grey",
      Encode(opaque.convertToFormat(QImage::Format_Grayscale8), "jpeg", 50));
  Put("picture_png_fuzzer", "indexed",
      Encode(opaque.convertToFormat(QImage::Format_Indexed8), "png"));
  Put("picture_bmp_fuzzer", "indexed",
      Encode(opaque.convertToFormat(QImage::Format_Indexed8), "bmp"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  // Must come before the application is built, which picks its platform then; offscreen lets the
  // seeds be written without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  root = argv[1];
  Packages();
  Extracts();
  Gifs();
  Movies();
  Translations();
  Settings();
  Manifests();
  Pictures();
  return 0;
}
