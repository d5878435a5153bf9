// Flash movie items: the movie's frame size from its header, and the movie
// on screen, played by a Flash host in the display panel, with its end watch
// and its close. Widget-free: the window places and shows the panel.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "base/random.h"
#include "platform/flash_host.h"
#include "platform/timer.h"
#include "slideshow/placement.h"

namespace saver {

struct SwfFrameSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const SwfFrameSize&) const = default;
};

// Frame width and height in pixels (twips div 20). A compressed movie
// ("CWS") keeps its frame rectangle inside the zlib stream, so that is
// inflated first; any other signature is read as stored. Nothing when the
// file is shorter than its 8-byte header and the 17 bytes of the rectangle.
std::optional<SwfFrameSize> ReadSwfFrameSize(const std::string& path);
// The same from a stream positioned at the movie's start.
std::optional<SwfFrameSize> ReadSwfFrameSize(std::istream& in);

// The end watch polls this often.
inline constexpr int kFlashTimerMs = 100;
// durationSeconds that keeps the end watch off.
inline constexpr int32_t kFlashNoEndWatch = -2;

class FlashItem {
 public:
  explicit FlashItem(bool manualTimers = false);
  ~FlashItem();

  // Where players come from; null when this system has no Flash player.
  std::shared_ptr<FlashHostFactory> factory;
  // Handed to the factory: the display panel the players live in.
  void* panelWindow = nullptr;
  // What the item does to the display panel.
  std::function<void(const PanelBounds&)> PlacePanel;
  std::function<void(bool)> ShowPanel;
  std::function<void(bool)> EnablePanel;
  // The movie stopped by itself: the show is to move on at once.
  std::function<void()> OnMovieEnd;
  // Pointer input the movie took, handed to every player made.
  std::function<void(FlashInput)> OnInput;

  // Start-up with a Flash section: the first player, invisible, without its
  // menu. False when no player can be made here.
  bool CreateFirstPlayer();

  // A Flash item's set-up: a new player, the movie, the panel placed by the
  // size mode from the movie's frame size on the screen, the end watch
  // (unless durationSeconds is -2), play. False when any step failed; the
  // panel is then not shown and FlashPlaying stays false.
  bool ShowMovie(const std::string& path, int32_t durationSeconds, int32_t sizeMode,
                 int32_t screenWidth, int32_t screenHeight, bool exitOnMouseMove,
                 const RandomBelow& random);

  // Every 100 ms while enabled.
  void FlashTimerTimer();
  // Called by the slide tick while FlashPlaying.
  void CloseAndStopFlash();
  // The window's close: stops the movie and frees the player.
  void Release();

  std::unique_ptr<FlashHost> FlashPlayer;
  bool FlashPlaying = false;
  TTimer FlashTimer;

 private:
  std::unique_ptr<FlashHost> NewPlayer();
};

}  // namespace saver
