#include "project/music_check.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace saver {
namespace {

bool At(const QByteArray& head, qsizetype at, const char* magic, size_t n) {
  return head.size() >= at + qsizetype(n) && std::memcmp(head.constData() + at, magic, n) == 0;
}
bool At(const QByteArray& head, qsizetype at, const char* magic) {
  return At(head, at, magic, std::strlen(magic));
}
uint8_t Byte(const QByteArray& head, qsizetype at) {
  return head.size() > at ? uint8_t(head[at]) : 0;
}

bool Midi(const QByteArray& h) { return At(h, 0, "MThd"); }
bool Wave(const QByteArray& h) { return At(h, 0, "RIFF") && At(h, 8, "WAVE"); }
// A tag first, or an MPEG audio frame of layer I, II or III.
bool Mp3(const QByteArray& h) {
  return At(h, 0, "ID3") ||
         (Byte(h, 0) == 0xFF && (Byte(h, 1) & 0xE0) == 0xE0 && (Byte(h, 1) & 0x06) != 0);
}
bool Asf(const QByteArray& h) { return At(h, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8); }
bool Ogg(const QByteArray& h) { return At(h, 0, "OggS"); }
bool Flac(const QByteArray& h) { return At(h, 0, "fLaC") || At(h, 0, "ID3"); }
bool Mp4(const QByteArray& h) { return At(h, 4, "ftyp"); }
// ADTS frames (an MPEG frame header of layer 0), or the rarer ADIF header.
bool Aac(const QByteArray& h) {
  return At(h, 0, "ID3") || At(h, 0, "ADIF") || (Byte(h, 0) == 0xFF && (Byte(h, 1) & 0xF6) == 0xF0);
}

struct MusicKind {
  const char* name;  // with its article
  std::vector<std::string> extensions;
  bool (*looksRight)(const QByteArray& head);
};

// The player hands .mid, .midi and .rmi to its synthesizer, which reads
// standard MIDI files only; every other name goes to the media player,
// which plays these kinds.
const std::vector<MusicKind>& Kinds() {
  static const std::vector<MusicKind> kinds = {
      {"a MIDI", {".mid", ".midi", ".rmi"}, Midi},
      {"an MP3", {".mp3"}, Mp3},
      {"a WAV", {".wav"}, Wave},
      {"a WMA", {".wma"}, Asf},
      {"an Ogg", {".ogg", ".oga", ".opus"}, Ogg},
      {"a FLAC", {".flac"}, Flac},
      {"an M4A", {".m4a"}, Mp4},
      {"an AAC", {".aac"}, Aac},
  };
  return kinds;
}

}  // namespace

std::vector<std::string> MusicExtensions() {
  std::vector<std::string> all;
  for (const MusicKind& k : Kinds())
    all.insert(all.end(), k.extensions.begin(), k.extensions.end());
  return all;
}

std::optional<std::string> WhyPlayerCannotPlayMusic(const std::string& file) {
  const QString path = QString::fromStdString(file);
  const QFileInfo info(path);
  const std::string extension = "." + info.suffix().toLower().toStdString();
  const MusicKind* kind = nullptr;
  for (const MusicKind& k : Kinds())
    for (const std::string& e : k.extensions)
      if (e == extension) kind = &k;
  if (!kind) return "is no music the player plays (MIDI, MP3, WAV, WMA, Ogg, FLAC, M4A or AAC)";
  QFile f(path);
  if (!info.isFile() || !f.open(QIODevice::ReadOnly)) return "cannot be read";
  if (info.size() == 0) return "is empty";
  if (info.size() > 0x7FFFFFFF) return "is larger than 2 GiB, more than a package holds";
  const QByteArray head = f.read(16);
  if (kind->looksRight(head)) return std::nullopt;
  if (kind->looksRight == Midi && At(head, 0, "RIFF") && At(head, 8, "RMID"))
    return "is a RIFF MIDI file: the synthesizer plays only standard MIDI files";
  return std::string("is not ") + kind->name + " file";
}

}  // namespace saver
