// Loading one item: unpacking its entry, decoding and composing the frame
// that the window then shows at once or through a transition. Flash movies
// and videos are told apart here; their players come separately.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>
#include <string>

#include "package/melody_list.h"
#include "package/package_reader.h"
#include "slideshow/gif_animation.h"
#include "slideshow/overlays.h"

namespace saver {

struct LoadContext {
  const Package* package = nullptr;  // records; the header is the live settings
  std::string programFile;
  QSize frameSize;
  const QImage* background = nullptr;  // BackgroundBitmap
  bool useSecondMonitor = false;
  std::function<QImage()> grabDesktop;
  RandomBelow random;
};

// What the window does with a load.
struct LoadResult {
  bool show = false;        // a frame is to be shown
  QImage frame;             // the composed frame, window-sized
  bool toPrimary = true;    // the main window, else the second monitor's
  bool atOnce = false;      // SkipTransitionOnce was set: no transition
  int soundIndex = -1;      // item sound to start (already checked against Mute by the caller)
  std::string effects;      // the item's own selection when useOwnEffects
  int32_t speed = -1;
  bool useOwnEffects = false;
  // A Flash movie to play over the frame (background and logo), unpacked
  // here; sizeMode places its panel.
  std::string flashFile;
  // A video to play in the panel, unpacked here; its frame has the logo.
  std::string videoFile;
  int32_t sizeMode = 0;
};

class ItemLoader {
 public:
  explicit ItemLoader(bool manualTimers = false) : gif(manualTimers) {}

  LoadResult LoadImage(int index, bool desktopOpening, const LoadContext& ctx);

  // The logo, loaded once with the package.
  Overlays overlays;
  // The animation of a GIF item, started once its picture is on screen.
  GifAnimation gif;

  int ShownItem = 0;
  int ShownPicture = -1;
  bool SkipTransitionOnce = false;
  bool UsePrimaryNext = false;
  bool PictureLoaded = false;
  bool IsGifItem = false;
  QImage frame_;  // the composed frame, reused while no one else holds it
  QImage PictureBitmap;  // a JPEG drawn scaled down may be decoded smaller than its file
  QImage MaskBitmap;
  QRect PictureRect;

 private:
  bool ComposePicture(int index, const LoadContext& ctx, const std::string& file, QImage& frame);
};

}  // namespace saver
