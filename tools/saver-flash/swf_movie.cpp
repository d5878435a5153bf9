/*
 * Reads the stage size, frame rate, frame count and a few tags from the start of an SWF movie, and
 * builds a three-frame SWF that loads another movie and traces its frame position. Reading runs
 * from Body, which strips the header and inflates, through BitReader for the bit-packed rectangle,
 * to a walk over the byte-aligned tags. Writing nests the other way: actions are appended to a
 * script, the script becomes a tag, tags are appended to the body, and the file header comes last
 * because it holds the total length.
 */
#include "swf_movie.h"

#include <zlib.h>

#include <cstring>
#include <fstream>

namespace saver::flash {
namespace {

// Takes bits from the highest of each byte down, so a first byte of 0x78 (01111000) gives 15 for a
// five-bit read. It only borrows the buffer, which must outlive it.
class BitReader {
 public:
  BitReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool Read(int bits, uint32_t& out) {
    out = 0;
    for (int i = 0; i < bits; ++i) {
      if (pos_ / 8 >= n_) return false;
      out = (out << 1) | ((p_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
      ++pos_;
    }
    return true;
  }
  // Rounds up to a whole byte: a rectangle of 5 + 4 * 15 = 65 bits uses 9 bytes.
  size_t BytesUsed() const { return (pos_ + 7) / 8; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  // The top byte is widened before the shift, since as a promoted int a value of 0x80 or more
  // would reach the sign bit.
  return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24);
}

// The movie after its 8-byte header, inflated where it is compressed.
std::optional<std::vector<uint8_t>> Body(const std::vector<uint8_t>& file) {
  if (file.size() < 8) return std::nullopt;
  if (std::memcmp(file.data(), "FWS", 3) == 0)
    return std::vector<uint8_t>(file.begin() + 8, file.begin() + std::min(file.size(), kScanBytes));
  if (std::memcmp(file.data(), "CWS", 3) != 0) return std::nullopt;
  std::vector<uint8_t> out(kScanBytes);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return std::nullopt;
  zs.next_in = const_cast<Bytef*>(file.data() + 8);
  zs.avail_in = uInt(file.size() - 8);
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  // The input may be cut off at kScanBytes, so a stream that stops before its end is accepted and
  // whatever was inflated so far is kept.
  const int rc = inflate(&zs, Z_SYNC_FLUSH);
  const size_t got = out.size() - zs.avail_out;
  inflateEnd(&zs);
  if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return std::nullopt;
  // Trimmed to the bytes really produced, or the bounds checks of the caller would take the zero
  // filling for movie data.
  out.resize(got);
  return out;
}

void PutU16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  PutU16(b, uint16_t(v));
  PutU16(b, uint16_t(v >> 16));
}
void PutTag(std::vector<uint8_t>& b, int code, const std::vector<uint8_t>& body) {
  // A length field of 63 announces a separate 32-bit length, so a body of exactly 63 bytes already
  // needs the long form. Code 9 with 3 bytes gives 0x0243, stored as 43 02.
  if (body.size() < 63) {
    PutU16(b, uint16_t((code << 6) | int(body.size())));
  } else {
    PutU16(b, uint16_t((code << 6) | 0x3F));
    PutU32(b, uint32_t(body.size()));
  }
  b.insert(b.end(), body.begin(), body.end());
}
void PutAction(std::vector<uint8_t>& b, uint8_t code, const std::vector<uint8_t>& data = {}) {
  b.push_back(code);
  // Action codes below 0x80 are a single byte without a length; data passed with one would be
  // dropped.
  if (code >= 0x80) {
    PutU16(b, uint16_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
  }
}
std::vector<uint8_t> PushString(const std::string& s) {
  std::vector<uint8_t> d;
  d.reserve(s.size() + 2);
  d.push_back(0);
  for (char c : s) d.push_back(uint8_t(c));
  d.push_back(0);
  return d;
}
std::vector<uint8_t> PushInt(uint32_t v) {
  std::vector<uint8_t> d{7};
  PutU32(d, v);
  return d;
}

// trace(marker + _level1._currentframe + " " + _level1._totalframes)
void PutFrameTrace(std::vector<uint8_t>& a) {
  constexpr uint32_t kCurrentFrame = 4, kTotalFrames = 5;
  // The strings are joined on the action stack: GetProperty replaces a target and index with the
  // value, and each StringAdd folds the top two items into one. Trace is left with a single
  // string, such as "#saver-frame# 3 10".
  PutAction(a, 0x96, PushString(kFrameTraceMarker));
  PutAction(a, 0x96, PushString("_level1"));
  PutAction(a, 0x96, PushInt(kCurrentFrame));
  a.push_back(0x22);  // GetProperty
  a.push_back(0x21);  // StringAdd
  PutAction(a, 0x96, PushString(" "));
  a.push_back(0x21);
  PutAction(a, 0x96, PushString("_level1"));
  PutAction(a, 0x96, PushInt(kTotalFrames));
  a.push_back(0x22);
  a.push_back(0x21);
  a.push_back(0x26);  // Trace
}

}  // namespace

std::optional<SwfMovieInfo> ReadSwfMovieInfo(const std::vector<uint8_t>& file) {
  const std::optional<std::vector<uint8_t>> body = Body(file);
  if (!body) return std::nullopt;
  SwfMovieInfo info;
  info.version = file[3];
  const std::vector<uint8_t>& b = *body;
  BitReader bits(b.data(), b.size());
  uint32_t nbits = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  // The width is at most 31 bits, so each value fits a uint32_t. The minima are read only to reach
  // the maxima, which are in twentieths of a pixel: 11000 gives 550.
  if (!bits.Read(5, nbits) || !bits.Read(int(nbits), xmin) || !bits.Read(int(nbits), xmax) ||
      !bits.Read(int(nbits), ymin) || !bits.Read(int(nbits), ymax))
    return std::nullopt;
  info.width = int(xmax / 20);
  info.height = int(ymax / 20);
  size_t pos = bits.BytesUsed();
  if (pos + 4 > b.size()) return std::nullopt;
  info.frameRate = U16(&b[pos]);
  info.frameCount = U16(&b[pos + 2]);
  pos += 4;
  // Tags up to the first frame: the AS3 flag and the background colour.
  while (pos + 2 <= b.size()) {
    const uint16_t head = U16(&b[pos]);
    pos += 2;
    const int code = head >> 6;
    size_t len = head & 0x3F;
    if (len == 0x3F) {
      if (pos + 4 > b.size()) break;
      len = U32(&b[pos]);
      pos += 4;
    }
    // pos is at most b.size() here, so the subtraction cannot wrap, whereas pos + len might with a
    // huge stored length. Stopping early still returns the header values, with defaults for tags
    // not reached.
    if (code == 0 || code == 1 || len > b.size() - pos) break;  // End, ShowFrame, cut short
    if (code == 69 && len >= 1) info.actionScript3 = (b[pos] & 0x08) != 0;
    if (code == 9 && len >= 3)
      info.background = (uint32_t(b[pos]) << 16) | (b[pos + 1] << 8) | b[pos + 2];
    pos += len;
  }
  return info;
}

std::optional<SwfMovieInfo> ReadSwfMovieInfoFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> start(kScanBytes);
  in.read(reinterpret_cast<char*>(start.data()), std::streamsize(start.size()));
  // A file shorter than the buffer ends the read early; gcount gives the part that was filled.
  start.resize(size_t(in.gcount()));
  return ReadSwfMovieInfo(start);
}

std::vector<uint8_t> MakeWrapperSwf(const SwfMovieInfo& movie, const std::string& movieUrl) {
  std::vector<uint8_t> body;
  // Frame rectangle: 16-bit fields hold up to 1638 px; wider stages take 20.
  const uint32_t w = uint32_t(movie.width) * 20, h = uint32_t(movie.height) * 20;
  // The fields are signed, so 16 bits reach 32767: 1638 px is 32760 and fits, 1639 px is 32780 and
  // moves all four fields to 24 bits.
  const int nbits = (w | h) >= (1u << 15) ? 24 : 16;
  {
    std::vector<bool> bitv;
    auto put = [&](uint32_t v, int n) {
      for (int i = n - 1; i >= 0; --i) bitv.push_back((v >> i) & 1u);
    };
    put(uint32_t(nbits), 5);
    put(0, nbits);
    put(w, nbits);
    put(0, nbits);
    put(h, nbits);
    while (bitv.size() % 8) bitv.push_back(false);
    for (size_t i = 0; i < bitv.size(); i += 8) {
      uint8_t byte = 0;
      for (size_t j = 0; j < 8; ++j) byte = uint8_t((byte << 1) | (bitv[i + j] ? 1 : 0));
      body.push_back(byte);
    }
  }
  PutU16(body, movie.frameRate ? movie.frameRate : uint16_t(12 << 8));
  // The frame count must match the number of ShowFrame tags (code 1) written below.
  PutU16(body, 3);
  PutTag(
      body, 9,
      {uint8_t(movie.background >> 16), uint8_t(movie.background >> 8), uint8_t(movie.background)});
  // Frame 1: the movie into level 1.
  std::vector<uint8_t> a1;
  std::vector<uint8_t> url(movieUrl.begin(), movieUrl.end());
  url.push_back(0);
  for (char c : std::string("_level1")) url.push_back(uint8_t(c));
  url.push_back(0);
  PutAction(a1, 0x83, url);  // GetURL
  a1.push_back(0);
  PutTag(body, 12, a1);
  PutTag(body, 1, {});
  // Frame 2: the report.
  std::vector<uint8_t> a2;
  PutFrameTrace(a2);
  a2.push_back(0);
  PutTag(body, 12, a2);
  PutTag(body, 1, {});
  // Frame 3: back to frame 2, whose script then runs once for this frame.
  std::vector<uint8_t> a3;
  // GotoFrame leaves the playhead stopped, so without the Play after it the reports would end.
  PutAction(a3, 0x81, {1, 0});  // GotoFrame 1 (zero-based)
  a3.push_back(0x06);           // Play
  a3.push_back(0);
  PutTag(body, 12, a3);
  PutTag(body, 1, {});
  PutTag(body, 0, {});

  std::vector<uint8_t> out{'F', 'W', 'S', 8};
  // The stored length includes the 8 header bytes.
  PutU32(out, uint32_t(8 + body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace saver::flash
