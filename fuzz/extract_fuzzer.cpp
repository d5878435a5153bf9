// One entry's extraction, raw or inflated, from bytes in memory. The input
// starts with the entry's place and sizes:
//   byte 0: bit 0 packed; bytes 1-2 offset; bytes 3-6 packed size;
//   bytes 7-10 data size; the rest is the source.
// The output is checked against zlib's one-shot inflate of the same bytes.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "package/extract.h"

using namespace saver;

namespace {

constexpr int64_t kMaxOutput = 1 << 20;

// What a complete, unchunked inflate of src makes, at most `limit` bytes.
std::vector<uint8_t> Reference(const uint8_t* src, size_t n, int64_t limit) {
  std::vector<uint8_t> out;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) std::abort();
  zs.next_in = const_cast<uint8_t*>(src);
  zs.avail_in = uInt(n);
  for (int rc = Z_OK; rc == Z_OK && int64_t(out.size()) < limit;) {
    const size_t had = out.size();
    out.resize(size_t(std::min<int64_t>(limit, int64_t(had) * 2 + 4096)));
    zs.next_out = out.data() + had;
    zs.avail_out = uInt(out.size() - had);
    rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(out.size() - zs.avail_out);
  }
  inflateEnd(&zs);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader in(data, size);
  const bool packed = in.U8() & 1;
  const int64_t offset = int64_t(in.U8()) | int64_t(in.U8()) << 8;
  // Sizes may be anything, negative too; keep them in int32 like the records.
  const int64_t packedSize = in.I32();
  int64_t dataSize = in.I32();
  if (dataSize > kMaxOutput) dataSize = kMaxOutput + (dataSize & 0xFFFF);
  const std::string_view src = in.Rest();
  const auto* s = reinterpret_cast<const uint8_t*>(src.data());

  std::vector<uint8_t> got;
  const bool ok = ExtractEntryBytes(s, src.size(), packed, offset, packedSize, dataSize,
                                    [&](const uint8_t* b, size_t n) {
                                      if (got.size() + n > size_t(kMaxOutput) + 0x10000)
                                        return false;
                                      got.insert(got.end(), b, b + n);
                                      return true;
                                    })
                      .ok();
  if (int64_t(got.size()) > std::max<int64_t>(dataSize, 0)) std::abort();
  const bool inside = offset >= 0 && packedSize >= 0 && dataSize >= 0 &&
                      offset <= int64_t(src.size()) &&
                      (packed ? packedSize : dataSize) <= int64_t(src.size()) - offset;
  if (!inside) {
    if (ok || !got.empty()) std::abort();  // nothing outside the source is read
    return 0;
  }
  if (!packed) {
    if (!ok || int64_t(got.size()) != dataSize ||
        (dataSize > 0 && std::memcmp(got.data(), s + offset, got.size()) != 0))
      std::abort();
    return 0;
  }
  // Whatever came out is what zlib makes of the same bytes, in the same order.
  const std::vector<uint8_t> ref = Reference(s + offset, size_t(packedSize), dataSize);
  if (got.size() > ref.size() ||
      (!got.empty() && std::memcmp(got.data(), ref.data(), got.size()) != 0))
    std::abort();
  if (ok && got.size() != ref.size()) std::abort();
  return 0;
}
