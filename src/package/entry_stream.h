// An entry unpacked into memory by a thread of its own while its reader
// takes the bytes as they come, so unpacking and decoding overlap instead
// of following one another through a scratch file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"

namespace saver {

class EntryStream {
 public:
  // Larger entries go through their scratch file: the memory held here is
  // the entry's size, and that size is only what the package claims.
  static constexpr int64_t kMaxBytes = int64_t(64) << 20;
  static bool Fits(int64_t dataSize) { return dataSize >= 0 && dataSize <= kMaxBytes; }

  // Starts unpacking at once (the arguments as ExtractEntry takes them);
  // dataSize must fit.
  EntryStream(const std::string& source, bool packed, int64_t offset, int64_t packedSize,
              int64_t dataSize);
  ~EntryStream();  // stops the unpacking and waits for it
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;

  // Copies up to `max` of the next bytes into `buffer`, waiting for them;
  // 0 once the unpacking has ended and everything was read.
  size_t Read(unsigned char* buffer, size_t max);
  // Waits for the end of the unpacking: its result, as ExtractEntry would
  // have reported it.
  Result<void> Finish();
  // After a successful Finish: writes the bytes to `path` (replacing it),
  // the file ExtractEntry would have made. False leaves no file.
  bool WriteTo(const std::string& path);

 private:
  void Unpack(std::string source, bool packed, int64_t offset, int64_t packedSize);

  std::unique_ptr<unsigned char[]> bytes_;
  const int64_t capacity_;
  std::mutex mutex_;
  std::condition_variable grown_;
  int64_t produced_ = 0;  // under mutex_
  int64_t read_ = 0;      // the reader's only
  bool ended_ = false, stop_ = false;
  Result<void> result_;  // under mutex_, once ended_
  std::thread worker_;
};

}  // namespace saver
