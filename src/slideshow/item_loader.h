// Loading one item: unpacking its entry, decoding and composing the frame
// that the window then shows at once or through a transition. Flash movies
// and videos are told apart here; their players come separately.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "package/melody_list.h"
#include "package/package_reader.h"
#include "slideshow/gif_animation.h"
#include "slideshow/overlays.h"

namespace saver {

class EntryStream;

struct LoadContext {
  const Package* package = nullptr;  // records; the header is the live settings
  std::string programFile;
  QSize frameSize;
  const QImage* background = nullptr;  // BackgroundBitmap at frameSize
  // Displays that take turns showing pictures (the main window first), and
  // the one this load is composed for.
  int itemDisplays = 1;
  int display = 0;
  std::function<QImage()> grabDesktop;
  RandomBelow random;
  // The decoded picture stays as PictureBitmap after the load. Only another
  // display's copy of the picture needs it; without one, a 16-megapixel
  // photo would hold its memory until the next load for nothing.
  bool keepPicture = true;
};

// What the window does with a load.
struct LoadResult {
  bool show = false;    // a frame is to be shown
  QImage frame;         // the composed frame, window-sized
  int display = 0;      // the display it goes to; 0 is the main window
  bool atOnce = false;  // SkipTransitionOnce was set: no transition
  int soundIndex = -1;  // item sound to start (already checked against Mute by the caller)
  std::string effects;  // the item's own selection when useOwnEffects
  int32_t speed = -1;
  bool useOwnEffects = false;
  // A Flash movie to play over the frame (background and logo), unpacked
  // here; sizeMode places its panel.
  std::string flashFile;
  // A video to play in the panel, unpacked here; its frame has the logo.
  std::string videoFile;
  int32_t sizeMode = 0;
  // Why item `index` shows nothing (or its movie could not be unpacked).
  std::optional<Failure> failure;
};

// A still picture made ready away from the window: what LoadImage makes of
// item `index` for one display, with the loader's picture state to take on.
struct PreparedPicture {
  int index = -1;
  QImage frame;    // composed, window-sized
  QImage picture;  // becomes PictureBitmap
  QImage mask;     // becomes MaskBitmap
  QSize fullSize;  // the picture's own size
  QRect rect;      // becomes PictureRect
};

// The display that shows the next picture: the displays take turns in their
// order, the main window first. `last` is the one that showed the last
// picture (-1 or anything out of range: none yet).
int NextItemDisplay(int last, int itemDisplays);

// The load of a still picture (not a GIF, a movie or the desktop opening)
// without the loader's state: the entry unpacked under itemPrefix, decoded,
// composed over ctx.background with mask, logo and caption, the file deleted.
// Masks are unpacked under maskPrefix. Null on any failure (the load at the
// tick then meets the same failure); `cancelled` is asked between the steps.
std::optional<PreparedPicture> PrepareStillPicture(int index, const LoadContext& ctx,
                                                   const Overlays& overlays,
                                                   std::string_view itemPrefix,
                                                   std::string_view maskPrefix,
                                                   const std::function<bool()>& cancelled);

class ItemLoader {
 public:
  explicit ItemLoader(bool manualTimers = false) : gif(manualTimers) {}

  // prepared: the item made ready ahead for this same context (the caller
  // checked that); its frame and picture are taken instead of loading.
  LoadResult LoadImage(int index, bool desktopOpening, const LoadContext& ctx,
                       PreparedPicture* prepared = nullptr);

  // The logo, loaded once with the package.
  Overlays overlays;
  // The animation of a GIF item, started once its picture is on screen.
  GifAnimation gif;

  int ShownItem = 0;
  int ShownPicture = -1;
  bool SkipTransitionOnce = false;
  bool UsePrimaryNext = false;
  int ItemDisplay = -1;  // the display of the last picture
  bool PictureLoaded = false;
  bool IsGifItem = false;
  QImage frame_;         // the composed frame, reused while no one else holds it
  QImage PictureBitmap;  // a JPEG drawn scaled down may be decoded smaller than its file
  QImage MaskBitmap;
  QRect PictureRect;
  // The shown picture composed again for another display: placed by that
  // display's size over its background, with logo and caption. Null when
  // there is no picture.
  QImage ComposeFor(QSize frameSize, const QImage& background, const LoadContext& ctx);

 private:
  Result<void> ComposePicture(int index, const LoadContext& ctx, const std::string& file,
                              QImage& frame, EntryStream* stream);
  void TakePrepared(PreparedPicture& prepared);
  QSize pictureFullSize_;  // the picture's own size, before any reduced decode
};

}  // namespace saver
