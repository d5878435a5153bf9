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

  // The movie has loaded and plays (after a ShowMovie that returned true).
  std::function<void()> OnMovieStart;

  // A video item's set-up: the file starts loading; once it has loaded the
  // panel is placed and shown, the sound off when asked, play, OnMovieStart.
  // With loopAlone the movie starts over at its end (a show of one video).
  // False when the load could not even start; a file that fails stays, as
  // after any failed load.
  bool ShowMovie(const std::string& file, QWidget* display, int32_t sizeMode, int32_t screenWidth,
                 int32_t screenHeight, bool soundOff, bool loopAlone, const RandomBelow& random);
  // Another item comes first: a movie still loading never starts.
  void GiveUpLoading();
  // The player's notification.
  void MPlayNotify();
  // The show's finish: the movie closed and its file deleted.
  void Stop();

  std::unique_ptr<TMediaPlayer> MPlay;
  bool VideoPlaying = false;

 private:
  void StartMovie(QWidget* display, int32_t sizeMode, int32_t screenWidth, int32_t screenHeight,
                  bool soundOff, bool loopAlone, const RandomBelow& random);
  bool loopAlone_ = false;
};

}  // namespace saver
