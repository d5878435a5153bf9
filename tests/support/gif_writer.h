// Qt reads GIFs but cannot write them: tests build their own, byte by byte.
#pragma once

#include <QByteArray>
#include <QRgb>

#include <algorithm>
#include <vector>

namespace saver::test {

struct GifFrame {
  std::vector<int> pixels;  // palette indices, row by row over the frame's rectangle
  int delayMs = 100;        // stored in hundredths of a second
  int transparent = -1;     // transparent palette index, -1: none
  int disposal = 0;         // 0 none, 1 keep, 2 restore background, 3 restore previous
  int left = 0, top = 0;
  int width = 0, height = 0;  // 0: the whole screen
};

// A GIF89a of w x h with a global table of at most 4 colours. loopCount < 0
// writes no loop extension (plays once); 0 loops forever.
// Codes stay 3 bits wide because a clear code precedes every pair of pixels.
inline QByteArray MakeGif(int w, int h, const std::vector<QRgb>& palette,
                          const std::vector<GifFrame>& frames, int loopCount = -1) {
  QByteArray g("GIF89a");
  auto u16 = [&](int v) { g.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  u16(w);
  u16(h);
  g.append(char(0xF1)).append(char(0)).append(char(0));
  for (int i = 0; i < 4; ++i) {
    const QRgb c = i < int(palette.size()) ? palette[size_t(i)] : 0;
    g.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
  }
  if (loopCount >= 0) {
    g.append(
        "\x21\xFF\x0B"
        "NETSCAPE2.0"
        "\x03\x01",
        16);
    u16(loopCount);
    g.append(char(0));
  }
  for (const GifFrame& f : frames) {
    const int fw = f.width > 0 ? f.width : w;
    const int fh = f.height > 0 ? f.height : h;
    g.append("\x21\xF9\x04", 3)
        .append(char(((f.disposal & 7) << 2) | (f.transparent >= 0 ? 1 : 0)));
    u16(f.delayMs / 10);
    g.append(char(f.transparent >= 0 ? f.transparent : 0)).append(char(0));
    g.append(char(0x2C));
    u16(f.left);
    u16(f.top);
    u16(fw);
    u16(fh);
    g.append(char(0)).append(char(2));
    std::vector<int> codes;
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      if (i % 2 == 0) codes.push_back(4);
      codes.push_back(f.pixels[i]);
    }
    codes.push_back(5);
    QByteArray data;
    unsigned acc = 0;
    int bits = 0;
    for (int c : codes) {
      acc |= unsigned(c) << bits;
      bits += 3;
      while (bits >= 8) {
        data.append(char(acc & 0xFF));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) data.append(char(acc & 0xFF));
    for (int at = 0; at < data.size(); at += 255) {
      const int n = std::min<int>(255, int(data.size()) - at);
      g.append(char(n)).append(data.mid(at, n));
    }
    g.append(char(0));
  }
  g.append(char(0x3B));
  return g;
}

// A frame of w x h pixels all of one palette index.
inline GifFrame SolidGifFrame(int w, int h, int index, int delayMs) {
  GifFrame f;
  f.pixels.assign(size_t(w) * size_t(h), index);
  f.delayMs = delayMs;
  return f;
}

}  // namespace saver::test
