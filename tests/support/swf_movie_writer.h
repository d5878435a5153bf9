// Whole small Flash movies for tests: a stage of one colour, a frame rate, a
// number of frames and, if asked, a stop action on the last frame; "CWS"
// (zlib) or plain. Frame 1 can also ask for addresses, open sockets and
// print trace lines, as a hostile movie would.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace saver::test {

struct SwfSpec {
  int width = 550, height = 400;
  uint32_t rgb = 0x2080C0;
  int fps = 12;
  int frames = 24;
  bool stopAtEnd = true;  // false: the movie loops for ever
  bool compressed = false;
  int version = 6;
  std::vector<std::pair<std::string, std::string>> getUrls;  // address, target
  std::vector<std::pair<std::string, int>> sockets;          // XMLSocket host, port
  std::vector<std::string> traces;
};

// The first frame's actions a movie asks for, with their end; empty when none.
inline std::vector<uint8_t> FirstFrameActions(const SwfSpec& s) {
  std::vector<uint8_t> a;
  auto action = [&](uint8_t code, const std::vector<uint8_t>& data) {
    a.push_back(code);
    a.push_back(uint8_t(data.size()));
    a.push_back(uint8_t(data.size() >> 8));
    a.insert(a.end(), data.begin(), data.end());
  };
  auto str = [](std::vector<uint8_t>& d, const std::string& v) {
    d.push_back(0);  // push type: string
    d.insert(d.end(), v.begin(), v.end());
    d.push_back(0);
  };
  auto num = [](std::vector<uint8_t>& d, int32_t v) {
    d.push_back(7);  // push type: integer
    for (int i = 0; i < 4; ++i) d.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  };
  for (const auto& [url, target] : s.getUrls) {
    std::vector<uint8_t> d(url.begin(), url.end());
    d.push_back(0);
    d.insert(d.end(), target.begin(), target.end());
    d.push_back(0);
    action(0x83, d);  // GetURL
  }
  for (const auto& [host, port] : s.sockets) {
    // new XMLSocket().connect(host, port)
    std::vector<uint8_t> d;
    num(d, port);
    str(d, host);
    num(d, 2);
    num(d, 0);
    str(d, "XMLSocket");
    action(0x96, d);    // Push
    a.push_back(0x40);  // NewObject
    d.clear();
    str(d, "connect");
    action(0x96, d);
    a.push_back(0x52);  // CallMethod
    a.push_back(0x17);  // Pop
  }
  for (const std::string& t : s.traces) {
    std::vector<uint8_t> d;
    str(d, t);
    action(0x96, d);
    a.push_back(0x26);  // Trace
  }
  if (!a.empty()) a.push_back(0);
  return a;
}

inline std::vector<uint8_t> MakeSwf(const SwfSpec& s) {
  std::vector<uint8_t> body;
  auto u16 = [&](uint32_t v) {
    body.push_back(uint8_t(v));
    body.push_back(uint8_t(v >> 8));
  };
  // RECT with 16-bit fields: 5 + 4 * 16 = 69 bits in 9 bytes.
  std::vector<bool> bits;
  auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1u);
  };
  put(16, 5);
  put(0, 16);
  put(uint32_t(s.width * 20), 16);
  put(0, 16);
  put(uint32_t(s.height * 20), 16);
  while (bits.size() % 8) bits.push_back(false);
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t b = 0;
    for (size_t j = 0; j < 8; ++j) b = uint8_t((b << 1) | bits[i + j]);
    body.push_back(b);
  }
  u16(uint32_t(s.fps) << 8);
  u16(uint32_t(s.frames));
  auto tag = [&](int code, std::vector<uint8_t> data) {
    if (data.size() < 0x3f) {
      u16(uint32_t(code << 6) | uint32_t(data.size()));
    } else {
      u16(uint32_t(code << 6) | 0x3f);
      u16(uint32_t(data.size()));
      u16(uint32_t(data.size() >> 16));
    }
    body.insert(body.end(), data.begin(), data.end());
  };
  tag(9, {uint8_t(s.rgb >> 16), uint8_t(s.rgb >> 8), uint8_t(s.rgb)});
  for (int f = 1; f <= s.frames; ++f) {
    if (f == 1 && !FirstFrameActions(s).empty()) tag(12, FirstFrameActions(s));
    if (f == s.frames && s.stopAtEnd) tag(12, {0x07, 0x00});  // DoAction: Stop
    tag(1, {});
  }
  tag(0, {});

  const uint32_t total = uint32_t(8 + body.size());
  std::vector<uint8_t> out{uint8_t(s.compressed ? 'C' : 'F'),
                           'W',
                           'S',
                           uint8_t(s.version),
                           uint8_t(total),
                           uint8_t(total >> 8),
                           uint8_t(total >> 16),
                           uint8_t(total >> 24)};
  if (!s.compressed) {
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  uLongf packed = compressBound(uLong(body.size()));
  std::vector<uint8_t> z(packed);
  compress(z.data(), &packed, body.data(), uLong(body.size()));
  out.insert(out.end(), z.begin(), z.begin() + long(packed));
  return out;
}

inline bool WriteSwf(const std::string& path, const SwfSpec& s) {
  const std::vector<uint8_t> bytes = MakeSwf(s);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

}  // namespace saver::test
