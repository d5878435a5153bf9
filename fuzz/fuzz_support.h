// Helpers shared by the fuzz targets: a byte reader for inputs that carry
// their own parameters, a private folder in RAM for decoders that only take
// a path, and the Qt application the picture code needs.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <string>
#include <string_view>

namespace saver::fuzz {

// Takes fixed-size values from the front of the input; past the end it
// gives zeros, so every input is usable.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(U8()) << (8 * i);
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  std::string_view Bytes(size_t n) {
    n = std::min(n, size_ - at_);
    std::string_view s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }
  std::string_view Rest() { return Bytes(size_ - at_); }
  bool empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A folder of this process in /dev/shm (else the temporary folder), made
// once and reused for every input: writing a small file there costs a few
// microseconds and never touches a disk.
inline const std::string& RamFolder() {
  static const std::string folder = [] {
    struct stat st {};
    std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string templ = base + "/saver-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) std::abort();
    static std::string removeAtExit;
    removeAtExit = templ;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    return templ + "/";
  }();
  return folder;
}

inline void WriteRamFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// A deterministic stand-in for the random source: draws from a counter.
struct CountingRandom {
  uint32_t state = 1;
  int32_t operator()(int32_t n) {
    state = state * 1103515245u + 12345u;
    return n > 0 ? int32_t((state >> 8) % uint32_t(n)) : 0;
  }
};

}  // namespace saver::fuzz
