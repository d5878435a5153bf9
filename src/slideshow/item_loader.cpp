#include "slideshow/item_loader.h"

#include <QPainter>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/log_categories.h"
#include "package/entry_stream.h"
#include "package/extract.h"
#include "platform/scratch_folder.h"
#include "platform/image_memory.h"
#include "slideshow/compose.h"
#include "slideshow/item_kind.h"
#include "slideshow/picture_decode.h"
#include "slideshow/placement.h"

namespace saver {

namespace {

// The frame's start: the display's background, or its colour when the
// background does not fit.
void StartFrame(QImage& frame, const QImage* background, uint32_t backgroundColor) {
  if (background && background->size() == frame.size() &&
      background->format() == QImage::Format_RGB32 &&
      background->bytesPerLine() == frame.bytesPerLine())
    std::memcpy(frame.bits(), background->constBits(), size_t(frame.sizeInBytes()));
  else
    frame.fill(ColorFromRef(backgroundColor));
}

struct DrawnPicture {
  bool decoded = false;  // picture and mask hold the item's
  QImage picture, mask;
  QSize full;
  QRect rect;
};

// Whether the item's entry is decoded as it is unpacked instead of through
// its scratch file: a JPEG (the decoder goes by the extension's last dot)
// small enough to hold in memory.
bool StreamsEntry(const ItemRecord& item) {
  return IsJpegExtension(ExtensionOf(item.extension)) && EntryStream::Fits(item.entry.dataSize);
}

// Decodes item `index` from file, or from the entry as it is unpacked when
// stream is given (frame 0 of the animation when gif is given), applies
// its flags and mask and draws it placed into the frame with logo and
// caption. Fails when it could not be unpacked, decoded or placed.
Result<void> DrawItemPicture(int index, const LoadContext& ctx, const std::string& file,
                             GifAnimation* gif, const Overlays& overlays,
                             std::string_view maskPrefix, QImage& frame, DrawnPicture& out,
                             EntryStream* stream = nullptr) {
  const ItemRecord& item = ctx.package->items[size_t(index)];
  const PackageHeader& h = ctx.package->header;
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
  Result<void> unpacked;  // a streamed entry that could not be unpacked
  QSize full;
  QImage picture;
  // A photo that is only drawn (no flags, no mask, not kept for another
  // display) is drawn while it is decoded, and its rows are given back as
  // the frame no longer needs them: a 16-megapixel decode would otherwise
  // hold about two screens' worth of memory at once.
  const bool hasMask = item.maskIndex >= 0 && size_t(item.maskIndex) < ctx.package->masks.size();
  std::optional<RowwiseDraw> rowwise;
  RowSink rows;
  if (!gif && !ctx.keepPicture && item.imageFlags == 0 && !hasMask)
    rows = [&](const QImage& decoding, int decoded) {
      if (!rect) return decoded;  // not drawn at all: nothing to keep
      if (!rowwise)
        rowwise.emplace(frame, QRect(rect->left, rect->top, rect->width(), rect->height()),
                        decoding.height());
      return rowwise->RowsDecoded(decoding, decoded);
    };
  if (gif) {
    // Frame 0 is the picture; see-through pixels keep alpha 0 over the background.
    gif->GifFileName = file;
    gif->GifFrameIndex = 0;
    if (gif->LoadGif()) picture = gif->Frame(0);
    full = picture.size();
  } else {
    const SizeWanted wanted = [&](QSize size) {
      placed = true;
      return place(size);
    };
    if (!stream) {
      picture = DecodePicture(file, wanted, &full, rows);
    } else {
      picture = DecodeJpegRead(
          [stream](unsigned char* buffer, size_t max) { return stream->Read(buffer, max); },
          wanted, &full, rows);
      // As through the file: an entry that could not be unpacked leaves no
      // file and no picture.
      if (auto finished = stream->Finish(); !finished) {
        unpacked = std::move(finished);
        picture = QImage();
        std::remove(file.c_str());
      }
    }
  }
  auto unplaced = [&] {
    return Damaged("picture of " + std::to_string(full.width()) + "x" +
                   std::to_string(full.height()) + " has no place in the " +
                   std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                   " frame (size mode " + std::to_string(mode) + ")");
  };
  if (picture.isNull()) {
    if (!unpacked) return unpacked;
    if (placed && !rect) return unplaced();
    return Damaged(gif ? "GIF cannot be decoded" : "picture cannot be decoded");
  }
  const bool drawn = rowwise && rowwise->Done();
  if (drawn) picture = QImage();  // its rows are given back already
  ApplyImageFlags(picture, item.imageFlags);
  out.decoded = true;
  out.picture = picture;
  // A mask index outside the records is not followed. A mask that cannot
  // be loaded is empty: the picture then stays fully transparent.
  if (hasMask && !LoadMask(item.maskIndex, out.mask, *ctx.package, ctx.programFile, maskPrefix)) {
    out.mask = QImage(1, 1, QImage::Format_RGB32);
    out.mask.fill(Qt::black);
  }
  if (!placed) place(full);
  if (!rect) return unplaced();
  out.full = full;
  out.rect = QRect(QPoint(rect->left, rect->top), QSize(rect->width(), rect->height()));
  if (!drawn)
    DrawPictureInRect(out.picture, frame, out.rect, !gif, out.mask.isNull() ? nullptr : &out.mask);
  overlays.DrawLogo(frame);
  DrawItemCaption(index, frame, *ctx.package);
  return {};
}

}  // namespace

Result<void> ItemLoader::ComposePicture(int index, const LoadContext& ctx, const std::string& file,
                                        QImage& frame, EntryStream* stream) {
  if (PictureLoaded) {
    PictureLoaded = false;
    PictureBitmap = QImage();
    MaskBitmap = QImage();
  }
  DrawnPicture d;
  Result<void> drawn = DrawItemPicture(index, ctx, file, IsGifItem ? &gif : nullptr, overlays,
                                       kScratchMask, frame, d, stream);
  // A failed load leaves its file, as the load through the file does.
  if (!drawn && stream && stream->Finish()) stream->WriteTo(file);
  if (d.decoded && ctx.keepPicture) {
    PictureBitmap = d.picture;
    MaskBitmap = d.mask;
    PictureLoaded = true;
  }
  if (!drawn) return drawn;
  pictureFullSize_ = d.full;
  PictureRect = d.rect;
  gif.PictureRect = PictureRect;
  ShownPicture = index;
  ShownItem = index;
  return {};
}

void ItemLoader::TakePrepared(PreparedPicture& prepared) {
  PictureBitmap = std::move(prepared.picture);
  MaskBitmap = std::move(prepared.mask);
  PictureLoaded = !PictureBitmap.isNull();
  pictureFullSize_ = prepared.fullSize;
  PictureRect = prepared.rect;
  gif.PictureRect = PictureRect;
  ShownPicture = prepared.index;
  ShownItem = prepared.index;
  frame_ = std::move(prepared.frame);
}

std::optional<PreparedPicture> PrepareStillPicture(int index, const LoadContext& ctx,
                                                   const Overlays& overlays,
                                                   std::string_view itemPrefix,
                                                   std::string_view maskPrefix,
                                                   const std::function<bool()>& cancelled) {
  const Package& pkg = *ctx.package;
  if (index < 0 || size_t(index) >= pkg.items.size()) return std::nullopt;
  const ItemRecord& item = pkg.items[size_t(index)];
  if (KindOfItem(item.extension) != ItemKind::Picture) return std::nullopt;
  // The decoder goes by the extension.
  const std::string itemFile = ScratchFile(itemPrefix, item.extension);
  if (!ExtractEntry(ctx.programFile, itemFile, item.entry.packed(), pkg.EntryPosition(item.entry),
                    item.entry.packedSize, item.entry.dataSize))
    return std::nullopt;
  std::optional<PreparedPicture> out;
  if (!cancelled()) {
    PreparedPicture p;
    p.index = index;
    p.frame = NewImage(ctx.frameSize, QImage::Format_RGB32);
    StartFrame(p.frame, ctx.background, pkg.header.backgroundColor);
    DrawnPicture d;
    if (DrawItemPicture(index, ctx, itemFile, nullptr, overlays, maskPrefix, p.frame, d).ok()) {
      if (ctx.keepPicture) {
        p.picture = std::move(d.picture);
        p.mask = std::move(d.mask);
      }
      p.fullSize = d.full;
      p.rect = d.rect;
      out = std::move(p);
    }
  }
  std::remove(itemFile.c_str());
  return out;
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

LoadResult ItemLoader::LoadImage(int index, bool desktopOpening, const LoadContext& ctx,
                                 PreparedPicture* prepared) {
  LoadResult r;
  const Package& pkg = *ctx.package;
  const bool valid = index >= 0 && size_t(index) < pkg.items.size();
  IsGifItem = valid && UpperCase(pkg.items[size_t(index)].extension) == ".GIF";
  if (IsGifItem) {
    // Later frames are drawn over the background with logo and caption.
    // At the frame's size, as the frame starts (a plain background is one
    // pixel).
    if (ctx.background && ctx.background->size() != ctx.frameSize) {
      gif.GifBackdrop = NewImage(ctx.frameSize, QImage::Format_RGB32);
      StartFrame(gif.GifBackdrop, ctx.background, pkg.header.backgroundColor);
    } else {
      gif.GifBackdrop = ctx.background ? ctx.background->copy() : QImage();
    }
    if (!gif.GifBackdrop.isNull()) {
      overlays.DrawLogo(gif.GifBackdrop);
      DrawItemCaption(index, gif.GifBackdrop, pkg);
    }
  }

  // Made ready ahead: the picture and its frame are there already.
  const bool ready = prepared && prepared->index == index && valid && !desktopOpening &&
                     KindOfItem(pkg.items[size_t(index)].extension) == ItemKind::Picture &&
                     prepared->frame.size() == ctx.frameSize;
  // The last frame's memory is reused unless someone still holds it.
  if (!ready && (frame_.size() != ctx.frameSize || frame_.format() != QImage::Format_RGB32 ||
                 !frame_.isDetached()))
    frame_ = NewImage(ctx.frameSize, QImage::Format_RGB32);
  QImage& frame = frame_;
  if (!ready) StartFrame(frame, ctx.background, pkg.header.backgroundColor);

  if (desktopOpening && ctx.grabDesktop) {
    const QImage desk = ctx.grabDesktop();
    if (!desk.isNull()) {
      QPainter p(&frame);
      p.drawImage(0, 0, desk);
    }
  }
  if (index < 0) return r;
  // An index past the records can only come from damaged settings: nothing to show.
  if (!valid) {
    r.failure = Damaged("item " + std::to_string(index) + ": beyond the " +
                        std::to_string(pkg.items.size()) + " item records");
    qCInfo(lcLoad, "%s", r.failure->message.c_str());
    return r;
  }

  gif.StopGif();
  const ItemRecord& item = pkg.items[size_t(index)];
  const std::string file = ScratchFile(kScratchItem, item.extension);
  const ItemKind kind = KindOfItem(item.extension);
  const bool movie = kind == ItemKind::Flash || kind == ItemKind::Video;
  // A JPEG is decoded while it is unpacked; its file is written only when
  // the load fails (a loaded picture's file is deleted right away anyway).
  std::unique_ptr<EntryStream> stream;
  Result<void> unpacked;
  if (ready) {
    if (PictureLoaded) {
      PictureLoaded = false;
      PictureBitmap = QImage();
      MaskBitmap = QImage();
    }
    TakePrepared(*prepared);
  } else if (!movie && !desktopOpening && !IsGifItem && StreamsEntry(item)) {
    stream = std::make_unique<EntryStream>(ctx.programFile, item.entry.packed(),
                                           pkg.EntryPosition(item.entry), item.entry.packedSize,
                                           item.entry.dataSize);
  } else if (movie || !desktopOpening) {
    unpacked = ExtractEntry(ctx.programFile, file, item.entry.packed(),
                            pkg.EntryPosition(item.entry), item.entry.packedSize,
                            item.entry.dataSize);
  }
  const std::string label = "item " + std::to_string(index) + " (" + item.extension + ")";
  if (movie) {
    // Its player meets the missing file; the reason is known here.
    if (!unpacked) {
      r.failure = unpacked.failure().Within(label);
      qCInfo(lcLoad, "%s", r.failure->message.c_str());
    }
    // Background and logo under the movie's panel.
    overlays.DrawLogo(frame);
    r.frame = frame;
    (kind == ItemKind::Flash ? r.flashFile : r.videoFile) = file;
    r.sizeMode = EffectiveSizeMode(item.sizeMode, pkg.header.sizeMode);
    return r;
  }
  if (!ready && !desktopOpening) {
    if (auto composed = ComposePicture(index, ctx, file, frame, stream.get()); !composed) {
      // An entry that could not be unpacked is the reason its decode failed.
      r.failure = (unpacked ? composed : unpacked).failure().Within(label);
      qCInfo(lcLoad, "%s", r.failure->message.c_str());
      return r;  // the file stays, as after any failure
    }
  }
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
