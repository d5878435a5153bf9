// The picture loader as an item load calls it, for one format (PICTURE_EXT,
// set per target): the file is decoded by its extension with the wanted
// size decided from the placement, the image flags applied, and the picture
// drawn into the frame, with itself as the mask on some inputs. GIFs also
// go through the animation: every frame (up to a few) composed and drawn.
//
// Pictures are kept small (kMaxPixels, and Qt's allocation limit in
// megabytes): a few bytes can declare a picture of millions of pixels,
// whose decoding is the same code run longer, and a run that spends its
// time filling pixels tries few inputs.
//
// The last input byte chooses the size mode, the image flags and the mask;
// the decoders see the whole input.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include "fuzz_support.h"
#include "slideshow/compose.h"
#include "slideshow/gif_animation.h"
#include "slideshow/picture_decode.h"
#include "slideshow/placement.h"

using namespace saver;

namespace {

// Under 64 rows the composition draws in one band: the banded drawing
// starts a thread per band, which under the sanitizers costs more than the
// decoding. The bands only split rows; the unit tests cover them.
constexpr int kFrameWidth = 80, kFrameHeight = 60;
constexpr qint64 kMaxPixels = 1 << 18;

// The size libjpeg reads from a JPEG's header (as the loader's own header
// read will), invalid when it reads none. Walking the markers by hand
// misses pictures libjpeg still finds (it skips bytes between markers).
struct HeaderError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

bool JpegHeaderInto(jpeg_decompress_struct& cinfo, HeaderError& err, const uint8_t* d, size_t n) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
  return jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
}

QSize JpegDeclaredSize(const uint8_t* d, size_t n) {
  if (n == 0) return {};
  jpeg_decompress_struct cinfo{};
  HeaderError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<HeaderError*>(c->err)->jump, 1);
  };
  err.pub.output_message = [](j_common_ptr) {};
  QSize size;
  if (JpegHeaderInto(cinfo, err, d, n))
    size = QSize(int(cinfo.image_width), int(cinfo.image_height));
  jpeg_destroy_decompress(&cinfo);
  return size;
}

void AnimateGif(const std::string& path) {
  static GifAnimation gif(true);
  gif.GifFileName = path;
  if (!gif.LoadGif()) return;
  static const QImage backdrop = [] {
    QImage i(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    i.fill(Qt::darkBlue);
    return i;
  }();
  gif.GifBackdrop = backdrop;
  gif.PictureRect = QRect(10, 10, 100, 80);
  int drawn = 0;
  gif.DrawFrame = [&](const QImage& composed, const QRect& dirty) {
    if (composed.size() != backdrop.size() || !composed.rect().contains(dirty)) std::abort();
    ++drawn;
  };
  const int count = gif.FrameCount();
  if (count < 1 || gif.FrameDelay(0) < 0) std::abort();
  gif.GifFrameIndex = 0;
  for (int tick = 0; tick < std::min(count, 6); ++tick) gif.GifTimerTimer();
  gif.StopGif();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  QImageReader::setAllocationLimit(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::RamFolder() + "picture" PICTURE_EXT;
  fuzz::WriteRamFile(path, data, size);
  {
    // -1: not worth keeping in the corpus.
    const QSize declared = IsJpegExtension(PICTURE_EXT)
                               ? JpegDeclaredSize(data, size)
                               : QImageReader(QString::fromStdString(path)).size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxPixels) return -1;
  }
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  const int32_t mode = choice % 6;
  const int flags = (choice >> 3) & 7;
  const bool withMask = choice & 0x40;

  static QImage frame(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
  fuzz::CountingRandom random;
  std::optional<IntRect> rect;
  bool placed = false;
  auto place = [&](QSize full) {
    rect = PlacePicture(mode, frame.width(), frame.height(), full.width(), full.height(),
                        std::ref(random));
    return rect ? QSize(rect->width(), rect->height()) : QSize();
  };
  QSize full;
  QImage picture = DecodePicture(
      path,
      [&](QSize s) {
        placed = true;
        return place(s);
      },
      &full);
  if (!picture.isNull()) {
    const QImage::Format f = picture.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied) std::abort();
    ApplyImageFlags(picture, flags);
    if (!placed) place(full);
    if (rect) {
      frame.fill(Qt::black);
      const QRect r(QPoint(rect->left, rect->top), QSize(rect->width(), rect->height()));
      DrawPictureInRect(picture, frame, r, true, withMask ? &picture : nullptr);
    }
  }
  if (std::string_view(PICTURE_EXT) == ".GIF") AnimateGif(path);
  return 0;
}
