// What the show needs of a Flash movie player: a player living in a child
// window of the display panel that opens a movie by path, plays, stops,
// reports whether it still plays and can suppress its own context menu.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace saver {

// Pointer input the movie's window took: the show looks at it as at input to
// its own windows, as a message hook sees an embedded control's messages.
enum class FlashInput { PointerMove, LeftButton, RightButton, MiddleButton };

class FlashHost {
 public:
  virtual ~FlashHost() = default;
  // The movie's full path; "none" releases the file. Read back as set.
  virtual void SetMovie(const std::string& path) = 0;
  virtual std::string Movie() const = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  // Turns false once the movie has stopped by itself.
  virtual bool IsPlaying() const = 0;
  virtual void SetMenu(bool enabled) = 0;
  virtual void SetGeometry(int x, int y, int width, int height) = 0;
  virtual void SetVisible(bool visible) = 0;
  // Whether the movie takes mouse input; without it the pointer reaches the
  // window below, as over a disabled panel.
  virtual void SetInput(bool /*enabled*/) {}

  // Called for pointer input the movie takes (only while it takes input).
  std::function<void(FlashInput)> OnInput;
};

class FlashHostFactory {
 public:
  virtual ~FlashHostFactory() = default;
  // A player as a child of the display panel (the window passes its
  // QWidget*); nullptr when no Flash player is available on this system.
  virtual std::unique_ptr<FlashHost> Create(void* parentWindow) = 0;
};

}  // namespace saver
