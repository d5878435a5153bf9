/*
 * Takes one entry's span from a file or from memory and passes it on as stored or inflated, to a
 * file or to a caller's sink. Each extraction first checks the span against the source's size,
 * then branches on packed. Packed data goes through InflateEntry, which knows neither source nor
 * target: its callers give it a refill and a flush. Failures travel up as Result values, and
 * ExtractEntry, the one that writes a file, removes it on failure.
 */
#include "package/extract.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace saver {
namespace {

constexpr size_t kInflateInChunk = 1024 * 1024;
constexpr size_t kInflateOutChunk = 4 * 1024 * 1024;

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

std::string Num(int64_t n) { return std::to_string(n); }

Result<void> OpenSource(const std::string& path, std::ifstream& in, int64_t& size) {
  std::error_code ec;
  auto s = fs::file_size(path, ec);
  if (ec) return CannotOpen(path + ": " + ec.message());
  size = static_cast<int64_t>(s);
  in.open(path, std::ios::binary);
  if (!in) return CannotOpen(path + ": cannot be opened for reading");
  return {};
}

// The entry's place checked against a source of `size` bytes.
Result<void> CheckSpan(bool packed, int64_t offset, int64_t packedSize, int64_t dataSize,
                       int64_t size) {
  if (offset < 0 || packedSize < 0 || dataSize < 0)
    return Damaged("entry: offset " + Num(offset) + ", packed size " + Num(packedSize) +
                   " or size " + Num(dataSize) + " negative");
  // A packed entry needs only its packed bytes inside the source; dataSize then just limits the
  // output. Comparing span with size - offset avoids a sum that could overflow: with size 100 and
  // offset 90, a span of 10 passes and 11 fails. The test for negatives has to come first.
  const int64_t span = packed ? packedSize : dataSize;
  if (offset > size || span > size - offset)
    return Damaged("entry: " + Num(span) + " bytes at offset " + Num(offset) +
                   " beyond the source's " + Num(size) + " bytes");
  return {};
}

Result<void> OpenEntry(const std::string& source, std::ifstream& in, bool packed, int64_t offset,
                       int64_t packedSize, int64_t dataSize) {
  int64_t size = 0;
  if (auto r = OpenSource(source, in, size); !r) return r;
  if (auto r = CheckSpan(packed, offset, packedSize, dataSize, size); !r) return r;
  if (!in.seekg(offset)) return Damaged("entry: seek to " + Num(offset) + " failed");
  return {};
}

// Expects `in` to stand at the entry already. A short read puts the stream in its fail state, so a
// source that breaks off ends as a failure. For dataSize 1200000 the runs are 524288, 524288 and
// 151424 bytes.
Result<void> ExtractRaw(std::ifstream& in, std::ofstream& out, int64_t dataSize) {
  std::unique_ptr<char[]> buf(new char[kRawChunkSize]);
  for (int64_t left = dataSize; left > 0;) {
    const int64_t n = std::min(left, kRawChunkSize);
    if (!in.read(buf.get(), n)) return Damaged("entry: read failed");
    if (!out.write(buf.get(), n)) return Damaged("entry: write failed");
    left -= n;
  }
  return {};
}

Result<void> SinkStopped() { return Damaged("entry: stopped by its reader"); }

// The inflate loop of both extractions. `refill(want, next, got)` supplies
// the next run of at most `want` input bytes (false on a read error);
// `flush(buf, n)` takes each filled output buffer and fails with its reason.
// The two output buffers alternate, so a flush may still be using one while
// the other is filled.
template <typename Refill, typename Flush>
Result<void> InflateEntry(Refill refill, Flush flush, unsigned char* const outBufs[2],
                          int64_t outChunk, int64_t packedSize, int64_t dataSize) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Damaged("entry: inflate could not start");
  int64_t inLeft = packedSize, produced = 0;
  Result<void> ok;
  bool done = false;
  // Each round fills one buffer and flushes it. With dataSize 10 MiB and outChunk 4 MiB the rounds
  // hold 4, 4 and 2 MiB, in buffers 0, 1 and 0. Reaching dataSize ends the loop even if the stream
  // would go on; a dataSize of 0 skips it, and flush is not called.
  for (int which = 0; ok && !done && produced < dataSize; which ^= 1) {
    unsigned char* buf = outBufs[which];
    zs.next_out = buf;
    zs.avail_out = uInt(std::min(outChunk, dataSize - produced));
    const uInt room = zs.avail_out;
    while (zs.avail_out > 0) {
      // Input is replaced only once it is used up, since refill may overwrite the memory next_in
      // points into.
      if (zs.avail_in == 0 && inLeft > 0) {
        const unsigned char* next = nullptr;
        int64_t got = 0;
        if (!refill(inLeft, next, got) || got <= 0) {
          ok = Damaged("entry: read of packed bytes failed at " + Num(packedSize - inLeft) +
                       " of " + Num(packedSize));
          break;
        }
        inLeft -= got;
        zs.next_in = const_cast<unsigned char*>(next);
        zs.avail_in = uInt(got);
      }
      const int rc = inflate(&zs, Z_NO_FLUSH);
      // Z_BUF_ERROR means no progress was possible. With no input left anywhere the stream was cut
      // short; with bytes still to fetch, the loop goes round and refills.
      if (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0)) {
        done = true;  // the end, or a stream that ends early: keep what it produced
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        ok = Damaged("entry: inflate failed after " + Num(produced + (room - zs.avail_out)) +
                     " bytes (" + (zs.msg ? zs.msg : "zlib code " + std::to_string(rc)) + ")");
        break;
      }
    }
    const size_t got = room - zs.avail_out;
    produced += int64_t(got);
    // After a failure the partly filled buffer is not passed on.
    if (ok) ok = flush(buf, got);
  }
  inflateEnd(&zs);
  return ok;
}

// Inflates into two alternating buffers; each full buffer is written by a
// helper thread while the next one is inflated, so the write costs no time.
// The destination is opened (and an old file truncated) by the helper too.
Result<void> ExtractPacked(std::ifstream& in, const std::string& destination, int64_t packedSize,
                           int64_t dataSize) {
  std::ofstream out;
  // Left uninitialised: a small entry then touches only the memory it fills.
  std::unique_ptr<unsigned char[]> inBuf(new unsigned char[kInflateInChunk]);
  std::unique_ptr<unsigned char[]> outBufs[2] = {
      std::unique_ptr<unsigned char[]>(new unsigned char[kInflateOutChunk]),
      std::unique_ptr<unsigned char[]>(new unsigned char[kInflateOutChunk])};
  unsigned char* const bufs[2] = {outBufs[0].get(), outBufs[1].get()};
  // The open is the first pending task, so the first flush waits for it before it starts a write.
  std::future<bool> pending = std::async(std::launch::async, [&out, &destination] {
    out.open(destination, std::ios::binary | std::ios::trunc);
    return bool(out);
  });
  auto refill = [&](int64_t want, const unsigned char*& next, int64_t& got) {
    got = std::min<int64_t>(want, int64_t(kInflateInChunk));
    next = inBuf.get();
    return bool(in.read(reinterpret_cast<char*>(inBuf.get()), got));
  };
  auto writeFailed = [&destination] {
    return Damaged("entry: write to " + destination + " failed");
  };
  // Waits for the previous task before starting the next, so one task at a time uses `out`. While
  // buffer 0 is written, buffer 1 fills; the flush of buffer 1 waits for that write, which frees
  // buffer 0 for the next round. A failed write therefore shows one flush later, or after the
  // loop.
  auto flush = [&](const unsigned char* buf, size_t n) -> Result<void> {
    if (pending.valid() && !pending.get()) return writeFailed();
    if (n > 0)
      pending = std::async(std::launch::async, [&out, buf, n] {
        return bool(out.write(reinterpret_cast<const char*>(buf), std::streamsize(n)));
      });
    return {};
  };
  Result<void> ok = InflateEntry(refill, flush, bufs, int64_t(kInflateOutChunk), packedSize,
                                 dataSize);
  // The last task must end before the close, even when inflating failed, as it still uses `out`
  // and a buffer. An invalid future means flush has already taken the result.
  const bool written = !pending.valid() || pending.get();
  out.close();
  if (!ok) return ok;
  if (!written || out.fail()) return writeFailed();
  return {};
}

}  // namespace

Result<void> ExtractEntry(const std::string& source, const std::string& destination, bool packed,
                          int64_t offset, int64_t packedSize, int64_t dataSize) {
  std::ifstream in;
  // A failed check also removes what stood at `destination` before, so an old file cannot pass for
  // this entry.
  if (auto r = OpenEntry(source, in, packed, offset, packedSize, dataSize); !r) {
    RemoveQuietly(destination);
    return r;
  }
  Result<void> ok;
  if (packed) {
    ok = ExtractPacked(in, destination, packedSize, dataSize);
  } else {
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out)
      ok = Damaged("entry: " + destination + " cannot be opened for writing");
    else
      ok = ExtractRaw(in, out, dataSize);
    // Closing writes out what the stream still buffers, so a full disk may show only here; fail()
    // is tested afterwards.
    out.close();
    if (ok && out.fail()) ok = Damaged("entry: write to " + destination + " failed");
  }
  if (!ok) RemoveQuietly(destination);
  return ok;
}

Result<void> ExtractEntryBytes(const uint8_t* source, size_t sourceSize, bool packed,
                               int64_t offset, int64_t packedSize, int64_t dataSize,
                               const ExtractSink& sink) {
  if (auto r = CheckSpan(packed, offset, packedSize, dataSize, int64_t(sourceSize)); !r) return r;
  const uint8_t* at = source + offset;
  if (!packed) {
    for (int64_t left = dataSize; left > 0;) {
      const int64_t n = std::min(left, kRawChunkSize);
      // The sink gets pointers straight into `source`, without a copy.
      if (!sink(at, size_t(n))) return SinkStopped();
      at += n;
      left -= n;
    }
    return {};
  }
  // Small buffers: the sink takes each one before the next is filled.
  constexpr int64_t kChunk = 64 * 1024;
  std::unique_ptr<unsigned char[]> outBuf(new unsigned char[kChunk]);
  unsigned char* const bufs[2] = {outBuf.get(), outBuf.get()};
  auto refill = [&](int64_t want, const unsigned char*& next, int64_t& got) {
    // The cap keeps `got` within zlib's avail_in, a uInt: 2.5 GiB of packed bytes arrive as runs
    // of 1, 1 and 0.5 GiB.
    got = std::min<int64_t>(want, int64_t(1) << 30);
    next = at;
    at += got;
    return true;
  };
  auto flush = [&](const unsigned char* buf, size_t n) {
    // An empty last round, from a stream that ended just where a buffer did, does not reach the
    // sink.
    return n == 0 || sink(buf, n) ? Result<void>() : SinkStopped();
  };
  return InflateEntry(refill, flush, bufs, kChunk, packedSize, dataSize);
}

Result<void> ExtractEntryToSink(const std::string& source, bool packed, int64_t offset,
                                int64_t packedSize, int64_t dataSize, const ExtractSink& sink) {
  std::ifstream in;
  if (auto r = OpenEntry(source, in, packed, offset, packedSize, dataSize); !r) return r;
  constexpr int64_t kChunk = 64 * 1024;
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kChunk]);
  if (!packed) {
    for (int64_t left = dataSize; left > 0;) {
      const int64_t n = std::min(left, kChunk);
      if (!in.read(reinterpret_cast<char*>(buf.get()), n)) return Damaged("entry: read failed");
      if (!sink(buf.get(), size_t(n))) return SinkStopped();
      left -= n;
    }
    return {};
  }
  // Small input runs too: the first output comes after little reading.
  constexpr int64_t kInChunk = 256 * 1024;
  std::unique_ptr<unsigned char[]> inBuf(new unsigned char[kInChunk]);
  // One buffer can fill both places because flush returns only after the sink has run.
  unsigned char* const bufs[2] = {buf.get(), buf.get()};
  auto refill = [&](int64_t want, const unsigned char*& next, int64_t& got) {
    got = std::min(want, kInChunk);
    next = inBuf.get();
    return bool(in.read(reinterpret_cast<char*>(inBuf.get()), got));
  };
  auto flush = [&](const unsigned char* b, size_t n) {
    return n == 0 || sink(b, n) ? Result<void>() : SinkStopped();
  };
  return InflateEntry(refill, flush, bufs, kChunk, packedSize, dataSize);
}

int GetOSVersionCode() { return -1; }

}  // namespace saver
