/*
 * Decides whether a file can be shown, in two stages of rising cost. The extension picks a kind,
 * and that kind picks both the signature sought in the first 64 bytes and, for pictures, the Qt
 * image reader that decodes the file. Nothing is kept between calls, and every reason is a phrase
 * that follows the file's name, with no value meaning no objection. The signature stage should
 * come first, because the decoding stage reports a file it cannot open as damaged.
 */
#include "project/item_check.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace saver {
namespace {

// The length comes from strlen, so a signature holding a zero byte has to go through
// StartsWithBytes. A head too short for it is simply no match: "AVI " at 8 needs at least 12
// bytes.
bool StartsWith(const QByteArray& head, const char* magic, qsizetype at = 0) {
  const auto n = qsizetype(std::strlen(magic));
  return head.size() >= at + n && std::memcmp(head.constData() + at, magic, size_t(n)) == 0;
}

// Compares as uint8_t because QByteArray holds char, which may be signed: 0xD7 would otherwise
// read as a negative number and never match.
bool StartsWithBytes(const QByteArray& head, std::initializer_list<uint8_t> magic,
                     qsizetype at = 0) {
  if (head.size() < at + qsizetype(magic.size())) return false;
  qsizetype i = at;
  for (uint8_t b : magic)
    if (uint8_t(head[i++]) != b) return false;
  return true;
}

// RIFF is a container for other data too, such as WAV sound, so the form type at offset 8, after
// the 4-byte size, must say AVI. "ftyp" likewise stands at 4, behind the size of its box.
bool LooksLikeVideo(const QByteArray& head) {
  return (StartsWith(head, "RIFF") && StartsWith(head, "AVI ", 8)) ||
         StartsWithBytes(head, {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11}) ||  // ASF
         StartsWithBytes(head, {0x00, 0x00, 0x01, 0xBA}) ||  // MPEG program stream
         StartsWithBytes(head, {0x00, 0x00, 0x01, 0xB3}) ||  // MPEG video sequence
         // The media player goes by content: these play under any of the names.
         StartsWith(head, "ftyp", 4) || StartsWithBytes(head, {0x1A, 0x45, 0xDF, 0xA3});
}

// The first four bytes of an EMF are just a record type of 1, too weak a sign alone, so the
// signature at offset 40 is required as well.
bool LooksLikeMetafile(const QByteArray& head) {
  return StartsWithBytes(head, {0xD7, 0xCD, 0xC6, 0x9A}) ||  // placeable WMF
         StartsWithBytes(head, {0x01, 0x00, 0x09, 0x00}) ||  // WMF in memory
         StartsWithBytes(head, {0x02, 0x00, 0x09, 0x00}) ||  // WMF on disk
         (StartsWithBytes(head, {0x01, 0x00, 0x00, 0x00}) && StartsWith(head, " EMF", 40));
}

// As the player decodes a picture that is not a JPEG: the reader of its
// extension, then whichever reader its content fits.
std::optional<std::string> WhyNoPicture(const QString& path, const std::string& extension) {
  // Qt's format names have no dot and are lower case: ".PNG" becomes "png".
  QImageReader reader(
      path,
      QByteArray::fromStdString(extension.empty() ? extension : extension.substr(1)).toLower());
  reader.setAutoDetectImageFormat(false);
  QImage image;
  if (reader.read(&image)) return std::nullopt;
  reader.setFormat(QByteArray());
  reader.setAutoDetectImageFormat(true);
  // Setting the name again makes the second attempt read the file from its start, not from where
  // the first reader stopped.
  reader.setFileName(path);
  if (reader.read(&image)) return std::nullopt;
  // The error is that of the attempt by content: unsupported means no reader knew the data,
  // anything else that one knew it and failed.
  if (reader.error() == QImageReader::UnsupportedFormatError)
    return "is no picture format the player reads";
  return kDamagedPicture;
}

// A JPEG decoded at 1/8 of its size: libjpeg scales in the DCT, so every
// block is still read (damage shows) without the full-size pixels.
std::optional<std::string> WhyJpegNotDecoded(const QString& path) {
  QImageReader reader(path, "jpeg");
  reader.setAutoDetectImageFormat(false);
  const QSize full = reader.size();
  // Rounded up, so 1001 pixels give 126, and kept at 1 or more. When the header yields no size, no
  // scaling is set and the read itself decides.
  if (full.isValid())
    reader.setScaledSize(
        QSize(std::max(1, (full.width() + 7) / 8), std::max(1, (full.height() + 7) / 8)));
  QImage image;
  if (reader.read(&image)) return std::nullopt;
  return kDamagedPicture;
}

// Holds the reader to the given format with no guessing by content, so a file of another type
// under this extension fails too.
std::optional<std::string> WhyNotDecoded(const QString& path, const char* format) {
  QImageReader reader(path, format);
  reader.setAutoDetectImageFormat(false);
  QImage image;
  if (reader.read(&image)) return std::nullopt;
  return kDamagedPicture;
}

// Whether a reader takes the file: its extension's, else one its content fits.
bool SomeReaderTakes(const QString& path, const std::string& extension) {
  // canRead() only looks at the start of the data, which keeps this check cheap; damage further in
  // goes unnoticed until WhyNoPicture.
  QImageReader byName(
      path,
      QByteArray::fromStdString(extension.empty() ? extension : extension.substr(1)).toLower());
  byName.setAutoDetectImageFormat(false);
  if (byName.canRead()) return true;
  QImageReader byContent(path);
  return byContent.canRead();
}

}  // namespace

// Expects the dot with the extension. Whatever is not listed, an empty extension included, counts
// as Picture and is left to the image readers.
ItemFileKind KindOfItemFile(std::string_view extension) {
  const std::string e = UpperCase(extension);
  if (e == ".SWF" || e == ".FLA") return ItemFileKind::Flash;
  if (e == ".ASF" || e == ".WMV" || e == ".AVI" || e == ".MPEG" || e == ".MPG")
    return ItemFileKind::Video;
  if (e == ".GIF") return ItemFileKind::AnimatedGif;
  if (e == ".JPG" || e == ".JPEG" || e == ".JPE" || e == ".JFIF") return ItemFileKind::Jpeg;
  if (e == ".WMF" || e == ".EMF") return ItemFileKind::Metafile;
  return ItemFileKind::Picture;
}

ItemFileKind KindOfItemPath(const std::string& file) {
  const QString suffix = QFileInfo(QString::fromStdString(file)).suffix();
  return KindOfItemFile(suffix.isEmpty() ? "" : "." + suffix.toStdString());
}

// Has to name the same kinds that WhyPictureNotDecoded decodes; a kind added to one belongs in the
// other.
bool DecodeTellsDamage(ItemFileKind kind) {
  return kind == ItemFileKind::Jpeg || kind == ItemFileKind::AnimatedGif ||
         kind == ItemFileKind::Picture;
}

bool StoredAsItIs(std::string_view extension) {
  const std::string e = UpperCase(extension);
  // Compressed already: deflate would cost time and win nothing.
  for (const char* kind : {".JPG", ".JPEG", ".JPE", ".JFIF", ".PNG", ".GIF", ".SWF", ".ASF", ".WMV",
                           ".AVI", ".MPEG", ".MPG", ".MP4", ".MP3", ".OGG"})
    if (e == kind) return true;
  return false;
}

std::optional<std::string> WhyNotItemFile(const std::string& file) {
  const QString path = QString::fromStdString(file);
  const QFileInfo info(path);
  QFile f(path);
  if (!info.isFile() || !f.open(QIODevice::ReadOnly)) return "cannot be read";
  if (info.size() == 0) return "is empty";
  // The limit is 2147483647 bytes, so a file of exactly 2 GiB is already refused.
  if (info.size() > 0x7FFFFFFF) return "is larger than 2 GiB, more than a package holds";
  // 64 bytes reach past the furthest signature sought, " EMF" at offsets 40 to 43.
  const QByteArray head = f.read(64);
  const QString suffix = info.suffix();
  const std::string extension = suffix.isEmpty() ? "" : "." + suffix.toStdString();
  switch (KindOfItemFile(extension)) {
    case ItemFileKind::Flash:
      if (!StartsWith(head, "FWS") && !StartsWith(head, "CWS") && !StartsWith(head, "ZWS"))
        return "is not a Flash movie: only SWF movies play";
      return std::nullopt;
    case ItemFileKind::Video:
      if (!LooksLikeVideo(head)) return "is not a video the player knows";
      return std::nullopt;
    case ItemFileKind::Metafile:
      if (!LooksLikeMetafile(head)) return "is not a Windows metafile";
      return std::nullopt;
    case ItemFileKind::Jpeg:
      // The player reads these names with its JPEG decoder alone.
      if (!StartsWithBytes(head, {0xFF, 0xD8, 0xFF})) return "is not a JPEG picture";
      return std::nullopt;
    case ItemFileKind::AnimatedGif:
      if (!StartsWith(head, "GIF87a") && !StartsWith(head, "GIF89a")) return "is not a GIF";
      return std::nullopt;
    case ItemFileKind::Picture:
      if (!SomeReaderTakes(path, extension)) return "is no picture format the player reads";
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> WhyPictureNotDecoded(const std::string& file) {
  const QString path = QString::fromStdString(file);
  const QString suffix = QFileInfo(path).suffix();
  const std::string extension = suffix.isEmpty() ? "" : "." + suffix.toStdString();
  switch (KindOfItemFile(extension)) {
    case ItemFileKind::Jpeg: return WhyJpegNotDecoded(path);
    case ItemFileKind::AnimatedGif: return WhyNotDecoded(path, "gif");
    case ItemFileKind::Picture: return WhyNoPicture(path, extension);
    // Flash, video and metafiles are not decoded here, so no value means not examined for them.
    default: return std::nullopt;
  }
}

std::optional<std::string> WhyPlayerCannotShow(const std::string& file) {
  // The order matters for the reason given: a missing or empty JPEG would otherwise be called
  // damaged.
  if (auto why = WhyNotItemFile(file)) return why;
  return WhyPictureNotDecoded(file);
}

}  // namespace saver
