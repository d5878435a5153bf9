// The start of a Flash movie file for tests: the 8-byte header and the frame
// rectangle (and a few body bytes), stored as is ("FWS") or with everything
// after the header zlib-compressed ("CWS").
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace saver::test {

inline std::vector<uint8_t> SwfBytes(int nbits, uint32_t xmaxTwips, uint32_t ymaxTwips,
                                     bool compressed = false) {
  std::vector<uint8_t> body;
  int bit = 0;
  auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i, ++bit) {
      if (bit % 8 == 0) body.push_back(0);
      if ((v >> i) & 1u) body.back() |= uint8_t(0x80 >> (bit % 8));
    }
  };
  put(uint32_t(nbits), 5);
  for (uint32_t v : {0u, xmaxTwips, 0u, ymaxTwips}) put(v, nbits);
  // Frame rate, frame count and an end tag: something after the rectangle.
  for (uint8_t b : {0, 24, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) body.push_back(b);
  const uint32_t length = uint32_t(8 + body.size());
  std::vector<uint8_t> out = {uint8_t(compressed ? 'C' : 'F'),
                              'W',
                              'S',
                              6,
                              uint8_t(length),
                              uint8_t(length >> 8),
                              uint8_t(length >> 16),
                              uint8_t(length >> 24)};
  if (!compressed) {
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  uLongf packedSize = compressBound(uLong(body.size()));
  std::vector<uint8_t> packed(packedSize);
  compress(packed.data(), &packedSize, body.data(), uLong(body.size()));
  out.insert(out.end(), packed.begin(), packed.begin() + long(packedSize));
  return out;
}

}  // namespace saver::test
