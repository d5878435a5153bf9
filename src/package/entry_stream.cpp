/*
 * Unpacks an entry on a worker thread into one buffer while a reader copies from its front. The
 * worker fills bytes past produced_ without the lock, then publishes them by raising produced_
 * under it. Read and Finish sleep on grown_ until there are new bytes or ended_ is set.
 */
#include "package/entry_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "package/extract.h"

namespace saver {

EntryStream::EntryStream(const std::string& source, bool packed, int64_t offset,
                         int64_t packedSize, int64_t dataSize)
    : capacity_(Fits(dataSize) ? dataSize : 0) {
  // Left uninitialised: pages are touched only as bytes arrive.
  bytes_.reset(new unsigned char[size_t(std::max<int64_t>(capacity_, 1))]);
  if (!Fits(dataSize)) {
    ended_ = true;
    return;
  }
  worker_ = std::thread(&EntryStream::Unpack, this, source, packed, offset, packedSize);
}

EntryStream::~EntryStream() {
  {
    // The worker sees stop_ at its next run of bytes, so the join waits for about one run at most.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  if (worker_.joinable()) worker_.join();
}

void EntryStream::Unpack(std::string source, bool packed, int64_t offset, int64_t packedSize) {
  int64_t at = 0;  // only this thread writes past produced_
  Result<void> result = ExtractEntryToSink(
      source, packed, offset, packedSize, capacity_, [&](const uint8_t* data, size_t size) {
        const size_t n = size_t(std::min<int64_t>(int64_t(size), capacity_ - at));
        std::memcpy(bytes_.get() + at, data, n);
        at += int64_t(n);
        std::lock_guard lock(mutex_);
        produced_ = at;
        grown_.notify_all();
        return !stop_;
      });
  std::lock_guard lock(mutex_);
  // Set together with ended_ under one lock, so whoever sees the end also sees the final count and
  // result.
  produced_ = at;
  result_ = std::move(result);
  ended_ = true;
  grown_.notify_all();
}

size_t EntryStream::Read(unsigned char* buffer, size_t max) {
  int64_t available = 0;
  {
    std::unique_lock lock(mutex_);
    grown_.wait(lock, [&] { return ended_ || produced_ > read_; });
    available = produced_ - read_;
  }
  // The copy needs no lock, as bytes below produced_ no longer change.
  const size_t n = size_t(std::min<int64_t>(available, int64_t(max)));
  std::memcpy(buffer, bytes_.get() + read_, n);
  read_ += int64_t(n);
  return n;
}

Result<void> EntryStream::Finish() {
  std::unique_lock lock(mutex_);
  grown_.wait(lock, [&] { return ended_; });
  return result_;
}

bool EntryStream::WriteTo(const std::string& path) {
  bool ok = Finish().ok();
  if (ok) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Finish has seen ended_, so produced_ is final here.
    ok = bool(out) && out.write(reinterpret_cast<const char*>(bytes_.get()),
                                std::streamsize(produced_));
    out.close();
    ok = ok && !out.fail();
  }
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace saver
