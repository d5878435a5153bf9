#include "slideshow/picture_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <utility>

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QString>
#include <QTransform>
#include <QtGlobal>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/image_memory.h"
#include "slideshow/item_kind.h"
#include "slideshow/metafile.h"

namespace saver {

namespace {

// Same bound as Qt's own readers: a damaged header must not make us
// allocate gigabytes.
constexpr std::int64_t kMaxPixels = (256ll << 20) / 4;

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void JpegSilent(j_common_ptr) {}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_ARGB;
#endif

// The orientation tag (1 to 8) of an EXIF block ("Exif\0\0" and a TIFF
// header, as a camera writes it into APP1); 1 when there is none.
int ExifOrientation(const unsigned char* d, std::size_t n) {
  if (n < 14 || std::memcmp(d, "Exif\0\0", 6) != 0) return 1;
  d += 6;
  n -= 6;
  const bool little = d[0] == 'I' && d[1] == 'I';
  if (!little && !(d[0] == 'M' && d[1] == 'M')) return 1;
  auto u16 = [&](std::size_t at) {
    return little ? unsigned(d[at] | d[at + 1] << 8) : unsigned(d[at] << 8 | d[at + 1]);
  };
  auto u32 = [&](std::size_t at) {
    return little ? std::uint32_t(u16(at) | std::uint32_t(u16(at + 2)) << 16)
                  : std::uint32_t(std::uint32_t(u16(at)) << 16 | u16(at + 2));
  };
  const std::uint32_t ifd = u32(4);
  if (ifd > n || n - ifd < 2) return 1;
  const unsigned count = u16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t e = std::size_t(ifd) + 2 + std::size_t(i) * 12;
    if (e + 12 > n) break;
    if (u16(e) == 0x0112 && u16(e + 2) == 3) {
      const unsigned v = u16(e + 8);
      return v >= 1 && v <= 8 ? int(v) : 1;
    }
  }
  return 1;
}

int JpegOrientation(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) return ExifOrientation(m->data, m->data_length);
  return 1;
}

// Orientations 5 to 8 turn the picture by a quarter: width and height swap.
bool TurnsAQuarter(int orientation) { return orientation >= 5; }

// A file source that stays ended: once the file is read to its end, every
// further request gets a fake end-of-image marker without asking the file
// again. libjpeg's own stdio source reads again at each request, and a cut
// file whose last marker claims 64 KiB more costs one read call per two
// bytes skipped.
constexpr std::size_t kJpegReadChunk = 64 << 10;
constexpr JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

struct FileSource {
  jpeg_source_mgr pub;
  const ByteReader* read;
  JOCTET* buffer;
  bool ended;
  bool readAny;
};

void FileSourceInit(j_decompress_ptr) {}

boolean FileSourceFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<FileSource*>(cinfo->src);
  std::size_t n = src->ended ? 0 : (*src->read)(src->buffer, kJpegReadChunk);
  if (n == 0) {
    if (!src->readAny) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    if (!src->ended) WARNMS(cinfo, JWRN_JPEG_EOF);
    src->ended = true;
    src->pub.next_input_byte = kFakeEoi;
    src->pub.bytes_in_buffer = sizeof kFakeEoi;
    return TRUE;
  }
  src->readAny = true;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  return TRUE;
}

void FileSourceSkip(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<FileSource*>(cinfo->src);
  if (count <= 0) return;
  auto left = static_cast<std::size_t>(count);
  while (left > src->pub.bytes_in_buffer) {
    left -= src->pub.bytes_in_buffer;
    src->pub.bytes_in_buffer = 0;
    // Past the end there is nothing to skip: the next read gets the marker.
    if (src->ended) return;
    FileSourceFill(cinfo);
  }
  src->pub.next_input_byte += left;
  src->pub.bytes_in_buffer -= left;
}

void FileSourceTerm(j_decompress_ptr) {}

void UseFileSource(jpeg_decompress_struct& cinfo, const ByteReader* read) {
  auto* c = reinterpret_cast<j_common_ptr>(&cinfo);
  auto* src = static_cast<FileSource*>(
      (*cinfo.mem->alloc_small)(c, JPOOL_PERMANENT, sizeof(FileSource)));
  src->buffer = static_cast<JOCTET*>((*cinfo.mem->alloc_large)(c, JPOOL_PERMANENT, kJpegReadChunk));
  src->read = read;
  src->ended = false;
  src->readAny = false;
  src->pub.init_source = FileSourceInit;
  src->pub.fill_input_buffer = FileSourceFill;
  src->pub.skip_input_data = FileSourceSkip;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = FileSourceTerm;
  src->pub.next_input_byte = nullptr;
  src->pub.bytes_in_buffer = 0;
  cinfo.src = &src->pub;
}

// Kept apart from DecodeJpeg so that the setjmp frame holds no C++ object
// with a destructor: `out` lives in the caller, everything else is libjpeg's.
// Reads through `read` when given, else from data/size. fullSize is the size
// as shown, after the EXIF orientation.
bool DecodeJpegInto(jpeg_decompress_struct& cinfo, JpegError& err, const ByteReader* read,
                    const unsigned char* data, std::size_t size, const SizeWanted& wanted,
                    const RowSink* rows, QSize& fullSize, QImage& out, int& orientation) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  if (read)
    UseFileSource(cinfo, read);
  else
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  orientation = JpegOrientation(cinfo);

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : kRgb32Space;
  cinfo.scale_num = 1;
  const QSize stored(int(cinfo.image_width), int(cinfo.image_height));
  fullSize = TurnsAQuarter(orientation) ? stored.transposed() : stored;
  QSize atLeast = wanted ? wanted(fullSize) : QSize();
  if (TurnsAQuarter(orientation)) atLeast.transpose();
  cinfo.scale_denom = static_cast<unsigned>(
      JpegScaleDenominator(int(cinfo.image_width), int(cinfo.image_height), atLeast));
  jpeg_calc_output_dimensions(&cinfo);
  if (std::int64_t(cinfo.output_width) * cinfo.output_height > kMaxPixels) return false;

  jpeg_start_decompress(&cinfo);
  out = NewImage(QSize(int(cinfo.output_width), int(cinfo.output_height)), QImage::Format_RGB32);
  if (out.isNull()) return false;

  // Rows are handed on in batches of about a mebibyte; a turned picture
  // only once it is whole.
  const bool sink = rows && *rows && orientation == 1;
  const unsigned batch = std::max(16u, unsigned((1 << 20) / (std::size_t(cinfo.output_width) * 4)));
  int released = 0;
  auto handOn = [&] {
    const unsigned done = cinfo.output_scanline;
    if (!sink || (done % batch != 0 && done != cinfo.output_height)) return;
    const int keep = std::min((*rows)(out, int(done)), int(done));
    if (keep > released) {
      ReleaseImageRows(out, released, keep);
      released = keep;
    }
  };
  if (!cmyk) {
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.scanLine(int(cinfo.output_scanline));
      jpeg_read_scanlines(&cinfo, &row, 1);
      handOn();
    }
  } else {
    // libjpeg cannot turn CMYK into RGB; files with an Adobe marker store
    // the inks inverted (as Photoshop writes them).
    const bool inverted = cinfo.saw_Adobe_marker;
    JSAMPARRAY buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                   JPOOL_IMAGE, cinfo.output_width * 4, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
      const int y = int(cinfo.output_scanline);
      jpeg_read_scanlines(&cinfo, buffer, 1);
      const JSAMPLE* s = buffer[0];
      auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (unsigned x = 0; x < cinfo.output_width; ++x, s += 4) {
        int c = s[0], m = s[1], ye = s[2], k = s[3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          ye = 255 - ye;
          k = 255 - k;
        }
        d[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
      }
      handOn();
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

QImage ToDrawFormat(QImage image) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  for (int y = 0; y < image.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(p[x]) != 255) return image;
  }
  // Every pixel opaque: premultiplied and RGB32 pixels are then the same bits.
  image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

namespace {

// extension: the file's, as ExtensionOf gives it.
QImage DecodeWithReader(const QString& path, const std::string& extension) {
  const bool icon = UpperCase(extension) == ".ICO";
  // The reader of the file's extension alone first: left to choose, Qt
  // loads every image plug-in it has, with the libraries they link, to ask
  // each about the file. A file that reader refuses goes to whichever
  // reader its content fits.
  QImageReader reader(
      path,
      QByteArray::fromStdString(extension.empty() ? extension : extension.substr(1)).toLower());
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  QImage image;
  if (!reader.read(&image)) {
    reader.setFormat(QByteArray());
    reader.setAutoDetectImageFormat(true);
    reader.setFileName(path);
    if (!reader.read(&image)) return {};
  }
  // Icons hold one picture per size; take the largest. The icon reader does
  // not advance on read() and never reports an end: jump, bounded by the count.
  if (icon) {
    const int count = reader.imageCount();
    for (int i = 1; i < count; ++i) {
      QImage next;
      if (!reader.jumpToImage(i) || !reader.read(&next)) break;
      if (qint64(next.width()) * next.height() > qint64(image.width()) * image.height())
        image = next;
    }
  }
  return ToDrawFormat(image);
}

void GreyPixels(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = p[x];
      const int g = int(std::nearbyint(0.3 * qRed(c) + 0.6 * qGreen(c) + 0.1 * qBlue(c)));
      p[x] = qRgba(g, g, g, qAlpha(c));
    }
  }
}

// Shown the right way up, as cameras mean it.
QImage Oriented(QImage image, int orientation) {
  auto turned = [&](qreal degrees) { return image.transformed(QTransform().rotate(degrees)); };
  switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    case 5: return turned(90).mirrored(true, false);
    case 6: return turned(90);
    case 7: return turned(270).mirrored(true, false);
    case 8: return turned(270);
    default: return image;
  }
}

QImage DecodeJpegStream(const ByteReader* read, const unsigned char* data, std::size_t size,
                        const SizeWanted& wanted, QSize* fullSize, const RowSink* rows = nullptr) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegSilent;  // a cut stream is only a warning
  QImage out;
  QSize full;
  int orientation = 1;
  const bool ok = DecodeJpegInto(cinfo, err, read, data, size, wanted, rows, full, out,
                                 orientation);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return {};
  if (fullSize) *fullSize = full;
  return Oriented(std::move(out), orientation);
}

}  // namespace

std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

bool IsJpegExtension(std::string_view extension) {
  const std::string e = UpperCase(extension);
  return e == ".JPG" || e == ".JPEG" || e == ".JPE" || e == ".JFIF";
}

int JpegScaleDenominator(int width, int height, QSize atLeast) {
  if (!atLeast.isValid() || atLeast.isEmpty() || width <= 0 || height <= 0) return 1;
  for (int d : {8, 4, 2}) {
    if ((width + d - 1) / d >= atLeast.width() && (height + d - 1) / d >= atLeast.height())
      return d;
  }
  return 1;
}

QImage DecodeJpeg(const unsigned char* data, std::size_t size, QSize atLeast) {
  return DecodeJpeg(
      data, size, [atLeast](QSize) { return atLeast; }, nullptr);
}

QImage DecodeJpeg(const unsigned char* data, std::size_t size, const SizeWanted& wanted,
                  QSize* fullSize) {
  if (data == nullptr || size == 0) return {};
  return DecodeJpegStream(nullptr, data, size, wanted, fullSize);
}

QImage DecodeJpegRead(const ByteReader& read, const SizeWanted& wanted, QSize* fullSize,
                      const RowSink& rows) {
  return DecodeJpegStream(&read, nullptr, 0, wanted, fullSize, &rows);
}

QImage DecodePicture(const std::string& path, QSize atLeast) {
  return DecodePicture(
      path, [atLeast](QSize) { return atLeast; }, nullptr);
}

QImage DecodePicture(const std::string& path, const SizeWanted& wanted, QSize* fullSize,
                     const RowSink& rows) {
  const QString file = QString::fromStdString(path);
  const std::string extension = ExtensionOf(path);
  if (IsJpegExtension(extension)) {
    // Streamed from the file: a photo read whole first would cost its size
    // in fresh memory before decoding starts.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    const ByteReader read = [f](unsigned char* buffer, std::size_t max) {
      return std::fread(buffer, 1, max, f);
    };
    QImage picture = DecodeJpegStream(&read, nullptr, 0, wanted, fullSize, &rows);
    std::fclose(f);
    return picture;
  }
  if (IsMetafileExtension(extension)) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > qint64(kMaxMetafileBytes)) return {};
    const QByteArray bytes = f.readAll();
    return DecodeMetafile(reinterpret_cast<const unsigned char*>(bytes.constData()),
                          std::size_t(bytes.size()), wanted, fullSize);
  }
  QImage picture = DecodeWithReader(file, extension);
  if (fullSize) *fullSize = picture.size();
  return picture;
}

void ApplyImageFlags(QImage& picture, int flags) {
  if (picture.isNull()) return;
  if (flags & kImageFlagMirror) picture.mirror(true, false);
  if (flags & kImageFlagFlip) picture.mirror(false, true);
  if (flags & kImageFlagGrey) {
    const QImage::Format f = picture.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32) {
      GreyPixels(picture);
    } else if (f == QImage::Format_ARGB32_Premultiplied) {
      // The weights apply to the colour, not to colour times alpha.
      picture = picture.convertToFormat(QImage::Format_ARGB32);
      GreyPixels(picture);
      picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
      const bool alpha = picture.hasAlphaChannel();
      picture = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      GreyPixels(picture);
      if (alpha) picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
  }
}

}  // namespace saver
