#include "slideshow/flash_item.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <vector>

namespace saver {
namespace {

constexpr size_t kHeaderBytes = 8;  // signature, version, file length
constexpr size_t kRectBytes = 17;   // room for 5 + 4 x 31 bits

// The first kRectBytes of the zlib stream that follows the header; fewer
// when the stream is damaged or ends early.
size_t InflateRectBytes(std::istream& in, uint8_t* out) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return 0;
  zs.next_out = out;
  zs.avail_out = kRectBytes;
  std::array<char, 4096> chunk;
  int rc = Z_OK;
  while (zs.avail_out > 0 && rc == Z_OK) {
    in.read(chunk.data(), chunk.size());
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
    zs.avail_in = uInt(got);
    while (zs.avail_in > 0 && zs.avail_out > 0 && rc == Z_OK) rc = inflate(&zs, Z_SYNC_FLUSH);
  }
  const size_t produced = kRectBytes - zs.avail_out;
  inflateEnd(&zs);
  return produced;
}

// Nbits bits starting at bit `first`, most significant bit first.
uint32_t Bits(const uint8_t* b, int first, int count) {
  uint32_t v = 0;
  for (int i = first; i < first + count; ++i) v = (v << 1) | ((b[i / 8] >> (7 - i % 8)) & 1u);
  return v;
}

}  // namespace

std::optional<SwfFrameSize> ReadSwfFrameSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return ReadSwfFrameSize(in);
}

std::optional<SwfFrameSize> ReadSwfFrameSize(std::istream& in) {
  std::array<char, kHeaderBytes> header{};
  if (!in.read(header.data(), header.size())) return std::nullopt;
  std::array<uint8_t, kRectBytes> rect{};
  if (std::memcmp(header.data(), "CWS", 3) == 0) {
    if (InflateRectBytes(in, rect.data()) < kRectBytes) return std::nullopt;
  } else if (!in.read(reinterpret_cast<char*>(rect.data()), rect.size())) {
    return std::nullopt;
  }
  const int nbits = rect[0] >> 3;
  // Bits are unsigned here: a nonsense rectangle gives a nonsense size, and
  // the panel is still placed by its rules.
  const uint32_t xmax = Bits(rect.data(), 5 + nbits, nbits);
  const uint32_t ymax = Bits(rect.data(), 5 + 3 * nbits, nbits);
  return SwfFrameSize{int32_t(xmax / 20), int32_t(ymax / 20)};
}

FlashItem::FlashItem(bool manualTimers) : FlashTimer(manualTimers, kFlashTimerMs) {
  FlashTimer.OnTimer = [this] { FlashTimerTimer(); };
}

FlashItem::~FlashItem() { Release(); }

std::unique_ptr<FlashHost> FlashItem::NewPlayer() {
  if (!factory) return nullptr;
  std::unique_ptr<FlashHost> p = factory->Create(panelWindow);
  if (p) {
    p->SetMenu(false);  // the control never opens its own menu
    p->OnInput = OnInput;
  }
  return p;
}

bool FlashItem::CreateFirstPlayer() {
  try {
    FlashPlayer = NewPlayer();
    if (FlashPlayer) FlashPlayer->SetVisible(false);
  } catch (...) {
    FlashPlayer.reset();
  }
  return FlashPlayer != nullptr;
}

bool FlashItem::ShowMovie(const std::string& path, int32_t durationSeconds, int32_t sizeMode,
                          int32_t screenWidth, int32_t screenHeight, bool exitOnMouseMove,
                          const RandomBelow& random) {
  FlashPlaying = false;
  try {
    if (FlashPlayer) {
      FlashPlayer->Stop();
      FlashPlayer.reset();
    }
    FlashPlayer = NewPlayer();
    if (!FlashPlayer) return false;
    FlashPlayer->SetVisible(true);
    FlashPlayer->SetMovie(path);
    // The movie takes no mouse input when a move would end the show.
    FlashPlayer->SetInput(!exitOnMouseMove);
    if (exitOnMouseMove && EnablePanel) EnablePanel(false);
    const std::optional<SwfFrameSize> size = ReadSwfFrameSize(FlashPlayer->Movie());
    if (!size) return false;
    const PanelBounds b = PlaceDisplayPanel(sizeMode, IntRect{0, 0, size->width, size->height},
                                            screenWidth, screenHeight, random);
    if (PlacePanel) PlacePanel(b);
    FlashPlayer->SetGeometry(0, 0, b.width, b.height);
    if (ShowPanel) ShowPanel(true);
    FlashPlaying = true;
    if (durationSeconds != kFlashNoEndWatch) FlashTimer.SetEnabled(true);
    FlashPlayer->Play();
  } catch (...) {
    // The show goes on at the next tick.
    return FlashPlaying;
  }
  return true;
}

void FlashItem::FlashTimerTimer() {
  if (FlashPlaying && FlashPlayer && !FlashPlayer->IsPlaying() && OnMovieEnd) OnMovieEnd();
}

void FlashItem::CloseAndStopFlash() {
  try {
    if (FlashPlayer) {
      FlashPlayer->Stop();
      FlashPlayer->SetVisible(false);
    }
    if (ShowPanel) ShowPanel(false);
    // Releases the file.
    if (FlashPlayer) FlashPlayer->SetMovie("none");
  } catch (...) {
    // A failing player still leaves the item closed.
  }
  FlashPlaying = false;
  FlashTimer.SetEnabled(false);
}

void FlashItem::Release() {
  FlashTimer.SetEnabled(false);
  FlashPlaying = false;
  if (!FlashPlayer) return;
  try {
    FlashPlayer->Stop();
  } catch (...) {
  }
  FlashPlayer.reset();
}

}  // namespace saver
