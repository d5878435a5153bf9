#include "slideshow/item_loader.h"

#include <QPainter>

#include <cstdio>
#include <cstring>

#include "package/extract.h"
#include "platform/image_memory.h"
#include "slideshow/compose.h"
#include "slideshow/item_kind.h"
#include "slideshow/picture_decode.h"
#include "slideshow/placement.h"

namespace saver {

bool ItemLoader::ComposePicture(int index, const LoadContext& ctx, const std::string& file,
                                QImage& frame) {
  const ItemRecord& item = ctx.package->items[size_t(index)];
  const PackageHeader& h = ctx.package->header;
  if (PictureLoaded) {
    PictureLoaded = false;
    PictureBitmap = QImage();
    MaskBitmap = QImage();
  }
  // The place comes from the picture's own size; a JPEG drawn smaller than
  // that is decoded at 1/2, 1/4 or 1/8 straight away, which is most of the
  // time a large photo costs.
  const int32_t mode = EffectiveSizeMode(item.sizeMode, h.sizeMode);
  std::optional<IntRect> rect;
  auto place = [&](QSize full) {
    rect = PlacePicture(mode, frame.width(), frame.height(), full.width(), full.height(),
                        ctx.random);
    return rect ? QSize(rect->width(), rect->height()) : QSize();
  };
  bool placed = false;
  QSize full;
  QImage picture;
  if (IsGifItem) {
    // Frame 0 is the picture; see-through pixels keep alpha 0 over the background.
    gif.GifFileName = file;
    gif.GifFrameIndex = 0;
    if (gif.LoadGif()) picture = gif.Frame(0);
    full = picture.size();
  } else {
    picture = DecodePicture(
        file,
        [&](QSize size) {
          placed = true;
          return place(size);
        },
        &full);
  }
  if (picture.isNull()) return false;
  ApplyImageFlags(picture, item.imageFlags);
  PictureBitmap = picture;
  PictureLoaded = true;
  // A mask index outside the records is not followed. A mask that cannot
  // be loaded is empty: the picture then stays fully transparent.
  if (item.maskIndex >= 0 && size_t(item.maskIndex) < ctx.package->masks.size() &&
      !LoadMask(item.maskIndex, MaskBitmap, *ctx.package, ctx.programFile)) {
    MaskBitmap = QImage(1, 1, QImage::Format_RGB32);
    MaskBitmap.fill(Qt::black);
  }
  if (!placed) place(full);
  if (!rect) return false;
  pictureFullSize_ = full;
  PictureRect = QRect(QPoint(rect->left, rect->top), QSize(rect->width(), rect->height()));
  gif.PictureRect = PictureRect;
  DrawPictureInRect(PictureBitmap, frame, PictureRect, !IsGifItem,
                    MaskBitmap.isNull() ? nullptr : &MaskBitmap);
  ShownPicture = index;
  ShownItem = index;
  overlays.DrawLogo(frame);
  DrawItemCaption(ShownPicture, frame, *ctx.package);
  return true;
}

int NextItemDisplay(int last, int itemDisplays) {
  if (itemDisplays <= 1 || last < 0 || last >= itemDisplays) return 0;
  return (last + 1) % itemDisplays;
}

QImage ItemLoader::ComposeFor(QSize frameSize, const QImage& background, const LoadContext& ctx) {
  if (!PictureLoaded || PictureBitmap.isNull() || ShownPicture < 0 ||
      size_t(ShownPicture) >= ctx.package->items.size())
    return QImage();
  QImage frame = background.size() == frameSize ? background.convertToFormat(QImage::Format_RGB32)
                                                : NewImage(frameSize, QImage::Format_RGB32);
  if (background.size() != frameSize) frame.fill(ColorFromRef(ctx.package->header.backgroundColor));
  const ItemRecord& item = ctx.package->items[size_t(ShownPicture)];
  const int32_t mode = EffectiveSizeMode(item.sizeMode, ctx.package->header.sizeMode);
  const QSize full = pictureFullSize_.isValid() ? pictureFullSize_ : PictureBitmap.size();
  const auto rect = PlacePicture(mode, frame.width(), frame.height(), full.width(), full.height(),
                                 ctx.random);
  if (!rect) return QImage();
  DrawPictureInRect(PictureBitmap, frame,
                    QRect(QPoint(rect->left, rect->top), QSize(rect->width(), rect->height())),
                    !IsGifItem, MaskBitmap.isNull() ? nullptr : &MaskBitmap);
  overlays.DrawLogo(frame);
  DrawItemCaption(ShownPicture, frame, *ctx.package);
  return frame;
}

LoadResult ItemLoader::LoadImage(int index, bool desktopOpening, const LoadContext& ctx) {
  LoadResult r;
  const Package& pkg = *ctx.package;
  const bool valid = index >= 0 && size_t(index) < pkg.items.size();
  IsGifItem = valid && UpperCase(pkg.items[size_t(index)].extension) == ".GIF";
  if (IsGifItem) {
    // Later frames are drawn over the background with logo and caption.
    gif.GifBackdrop = ctx.background ? ctx.background->copy() : QImage();
    if (!gif.GifBackdrop.isNull()) {
      overlays.DrawLogo(gif.GifBackdrop);
      DrawItemCaption(index, gif.GifBackdrop, pkg);
    }
  }

  // The last frame's memory is reused unless someone still holds it.
  if (frame_.size() != ctx.frameSize || frame_.format() != QImage::Format_RGB32 ||
      !frame_.isDetached())
    frame_ = NewImage(ctx.frameSize, QImage::Format_RGB32);
  QImage& frame = frame_;
  if (ctx.background && ctx.background->size() == ctx.frameSize &&
      ctx.background->format() == QImage::Format_RGB32 &&
      ctx.background->bytesPerLine() == frame.bytesPerLine())
    std::memcpy(frame.bits(), ctx.background->constBits(), size_t(frame.sizeInBytes()));
  else
    frame.fill(ColorFromRef(pkg.header.backgroundColor));

  if (desktopOpening && ctx.grabDesktop) {
    const QImage desk = ctx.grabDesktop();
    if (!desk.isNull()) {
      QPainter p(&frame);
      p.drawImage(0, 0, desk);
    }
  }
  if (index < 0) return r;
  // An index past the records can only come from damaged settings: nothing to show.
  if (!valid) return r;

  gif.StopGif();
  const ItemRecord& item = pkg.items[size_t(index)];
  const std::string file = ScratchFile(kScratchItem, item.extension);
  const ItemKind kind = KindOfItem(item.extension);
  const bool movie = kind == ItemKind::Flash || kind == ItemKind::Video;
  if (movie || !desktopOpening)
    ExtractEntry(ctx.programFile, file, item.entry.packed(), pkg.EntryPosition(item.entry),
                 item.entry.packedSize, item.entry.dataSize);
  if (movie) {
    // Background and logo under the movie's panel.
    overlays.DrawLogo(frame);
    r.frame = frame;
    (kind == ItemKind::Flash ? r.flashFile : r.videoFile) = file;
    r.sizeMode = EffectiveSizeMode(item.sizeMode, pkg.header.sizeMode);
    return r;
  }
  if (!desktopOpening && !ComposePicture(index, ctx, file, frame))
    return r;  // the file stays, as after any failure
  ItemDisplay = ctx.display;
  UsePrimaryNext = ItemDisplay == 0;

  r.show = true;
  r.frame = frame;  // shared: the memory comes back once the caller is done
  r.display = ItemDisplay;
  r.atOnce = SkipTransitionOnce;
  if (item.soundIndex >= 0) r.soundIndex = ShownPicture;
  if (ShownPicture >= 0 && size_t(ShownPicture) < pkg.items.size() &&
      pkg.items[size_t(ShownPicture)].effectSpeed != -1) {
    r.useOwnEffects = true;
    r.effects = pkg.items[size_t(ShownPicture)].effects;
    r.speed = pkg.items[size_t(ShownPicture)].effectSpeed;
  }
  std::remove(file.c_str());
  SkipTransitionOnce = false;
  return r;
}

}  // namespace saver
