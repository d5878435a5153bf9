// Which music files the player plays: the extension picks the player (the
// synthesizer or the media player), the first bytes must be of that kind.
#include <gtest/gtest.h>

#include <string>

#include "project/music_check.h"
#include "support/media_files.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Copies the string's characters into a byte vector, for files whose signature is plain text.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Pads the given signature to 64 bytes with 0x55: four bytes are followed by 60 of filler.
Bytes Head(std::initializer_list<uint8_t> head) {
  Bytes b(head);
  b.resize(64, 0x55);
  return b;
}

TEST(MusicCheck, EachKindByItsNameAndFirstBytes) {
  Bytes rmid = Text("RIFF");
  test::Put32(rmid, 100);
  for (char c : std::string("RMIDdata")) rmid.push_back(uint8_t(c));
  rmid.resize(64);
  // The first four bytes are a big-endian box length, 0x1C = 28, so the mark "ftyp" begins at
  // offset 4 and not at 0.
  Bytes m4a = Head({0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'M', '4', 'A', ' '});
  // The two adts rows hold the same bytes, 0xFF 0xF1 first: refused under .mp3 and accepted under
  // .aac, so the expected kind comes from the extension.
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;  // empty: played
  } const cases[] = {
      {"song.MID", test::Midi(1), ""},
      {"song.midi", test::Midi(1), ""},
      {"plain.rmi", test::Midi(1), ""},
      {"wrapped.rmi", rmid, "is a RIFF MIDI file: the synthesizer plays only standard MIDI files"},
      {"tone.wav", test::Wav(0.1), ""},
      {"tagged.mp3", Head({'I', 'D', '3', 4, 0}), ""},
      {"bare.mp3", Head({0xFF, 0xFB, 0x90, 0x64}), ""},
      {"adts.mp3", Head({0xFF, 0xF1, 0x50, 0x40}), "is not an MP3 file"},
      {"adts.aac", Head({0xFF, 0xF1, 0x50, 0x40}), ""},
      {"a.wma", Head({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11}), ""},
      {"a.ogg", Text("OggS\0\2 and more"), ""},
      {"a.opus", Text("OggS\0\2 and more"), ""},
      {"a.flac", Text("fLaC\0\0\0\x22 and more"), ""},
      {"a.m4a", m4a, ""},
      {"wave.mp3", test::Wav(0.1), "is not an MP3 file"},
      {"text.mid", Text("not a song at all"), "is not a MIDI file"},
      {"empty.wav", {}, "is empty"},
      {"notes.txt", Text("la la la"),
       "is no music the player plays (MIDI, MP3, WAV, WMA, Ogg, FLAC, M4A or AAC)"},
      {"no-extension", test::Midi(1),
       "is no music the player plays (MIDI, MP3, WAV, WMA, Ogg, FLAC, M4A or AAC)"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File(c.name), c.bytes);
    // A playable file gives no value, which value_or turns into the empty reason of the table.
    EXPECT_EQ(WhyPlayerCannotPlayMusic(dir.File(c.name)).value_or(""), c.reason);
  }
  // The extension is a good one and the file was not created, so the reason has to come from the
  // attempt to read it.
  EXPECT_EQ(WhyPlayerCannotPlayMusic(dir.File("missing.mp3")), "cannot be read");
}

}  // namespace
}  // namespace saver
