// Media files for the player tests: WAV and MIDI written by hand, MP3 and
// AVI made by ffmpeg at build time (tests/CMakeLists.txt).
#pragma once

#include <cmath>
#include <filesystem>
#include <string>

#include "package/package_writer.h"  // Bytes

namespace saver::test {

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutBE32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// 8 kHz mono 16-bit PCM, a sine tone.
inline Bytes Wav(double seconds) {
  const uint32_t samples = uint32_t(8000 * seconds);
  Bytes b = {'R', 'I', 'F', 'F'};
  Put32(b, 36 + samples * 2);
  for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 1);
  Put32(b, 8000);
  Put32(b, 16000);
  Put16(b, 2);
  Put16(b, 16);
  for (char c : std::string("data")) b.push_back(uint8_t(c));
  Put32(b, samples * 2);
  for (uint32_t i = 0; i < samples; ++i)
    Put16(b, uint16_t(int16_t(8000 * std::sin(i * 2 * M_PI * 440 / 8000))));
  return b;
}

// One track of format 0 at 120 beats a minute, 96 ticks a beat: a note that
// lasts `beats` beats (half a second each).
inline Bytes Midi(int beats) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
  const uint32_t ticks = uint32_t(beats) * 96;
  const Bytes events = {
      0x00, 0x90, 60,   100, uint8_t(0x80 | (ticks >> 7)), uint8_t(ticks & 0x7F), 0x80, 60, 0,
      0x00, 0xFF, 0x2F, 0x00};
  for (char c : std::string("MTrk")) b.push_back(uint8_t(c));
  PutBE32(b, uint32_t(events.size()));
  b.insert(b.end(), events.begin(), events.end());
  return b;
}

// The MP3 and AVI files come from the build (tests/CMakeLists.txt): a test
// that starts a process cannot run under ThreadSanitizer.
inline bool Media(const char* name, const std::string& out) {
  std::error_code e;
  std::filesystem::copy_file(std::filesystem::path(SAVER_TEST_MEDIA) / name, out, std::filesystem::copy_options::overwrite_existing, e);
  return !e;
}

}  // namespace saver::test
