// Video items: the movie played by the system's media player in the display
// panel, placed by the size mode from the movie's own size, and its end.
// Widget-free apart from the display handed to the player: the window
// places and shows the panel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/random.h"
#include "platform/media_player.h"
#include "slideshow/placement.h"

class QWidget;

namespace saver {

class VideoItem {
 public:
  // Takes the player (null: no media player here, every video fails).
  void UsePlayer(std::unique_ptr<TMediaPlayer> player);

  // What the item does to the display panel.
  std::function<void(const PanelBounds&)> PlacePanel;
  std::function<void(bool)> ShowPanel;
  std::function<void(bool)> EnablePanel;
  // The movie ended by itself: the show is to move on at once.
  std::function<void()> OnMovieEnd;

  // A video item's set-up: the file opened, the panel placed and shown, the
  // sound off when asked, play. With loopAlone the movie starts over at its
  // end (a show of one video). False when the file could not be opened; the
  // file then stays, as after any failed load.
  bool ShowMovie(const std::string& file, QWidget* display, int32_t sizeMode, int32_t screenWidth,
                 int32_t screenHeight, bool soundOff, bool loopAlone, const RandomBelow& random);
  // The player's notification.
  void MPlayNotify();
  // The show's finish: the movie closed and its file deleted.
  void Stop();

  std::unique_ptr<TMediaPlayer> MPlay;
  bool VideoPlaying = false;

 private:
  bool loopAlone_ = false;
};

}  // namespace saver
