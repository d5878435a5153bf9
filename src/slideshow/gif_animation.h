// Animated GIF items: after the first frame has been shown like any picture,
// a timer draws each further frame, composed by the GIF's disposal rules,
// into the picture's rectangle over a backdrop of background, logo and
// caption.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/timer.h"

namespace saver {

// Frame delays and looping as the file states them. Qt's reader reports
// short delays (0 and 10 ms) as 100 ms, and a delay of 0 has to stop the
// animation, so they are read from the blocks here.
struct GifTiming {
  std::vector<int> delaysMs;  // one per image, in file order
  bool looping = false;       // the file carries a loop extension
};
// Nothing when the data is not a GIF; a damaged tail ends the list early.
std::optional<GifTiming> ReadGifTiming(const QByteArray& data);

class GifAnimation {
 public:
  // A manual timer never fires by itself (tests fire it).
  explicit GifAnimation(bool manualTimer = false);
  ~GifAnimation();

  // Stops any animation and decodes GifFileName; GifFrameIndex goes back to
  // 0. The file's bytes are kept, so the file may go at once. False when it
  // is not a GIF with at least one frame.
  bool LoadGif();
  // Starts the frames when the GIF has more than one: the first tick, 1 ms
  // later, draws frame 0 again.
  void AnimateGif();
  void StopGif();
  // Draws frame GifFrameIndex and waits that frame's delay for the next.
  void GifTimerTimer();

  bool Loaded() const;
  int FrameCount() const;
  bool Looping() const;
  int FrameDelay(int k) const;
  // Frame k composed with the earlier ones: RGB32 when opaque, else
  // premultiplied with see-through pixels at alpha 0. Null when it cannot be
  // decoded.
  QImage Frame(int k);

  std::string GifFileName;
  int GifFrameIndex = 0;
  QImage GifBackdrop;  // window-sized: background, logo and caption
  QRect PictureRect;   // where frames go, scaled
  TTimer GifTimer;
  // Receives the composed window picture (valid during the call only) and
  // the rectangle that changed; draws it onto the display that received the
  // item's picture.
  std::function<void(const QImage& composed, const QRect& dirty)> DrawFrame;

 private:
  struct Image;     // the file's bytes and timing
  struct Animator;  // composes frames in order from the bytes
  std::unique_ptr<Image> GifImage;
  std::unique_ptr<Animator> GifAnimator;
  QImage work_;  // the backdrop with the frame on it, reused from tick to tick
  qint64 workBackdrop_ = 0;
  QRect workRect_;
};

}  // namespace saver
