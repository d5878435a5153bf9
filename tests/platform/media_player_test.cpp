// The system's media players with null outputs, on files the tests write:
// WAV and MIDI by hand, MP3 and AVI made by ffmpeg at build time.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <filesystem>
#include <functional>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "platform/media_player.h"
#include "platform/scratch_folder.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/window_access.h"

namespace saver {
namespace {

namespace fs = std::filesystem;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutBE32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// 8 kHz mono 16-bit PCM, a sine tone.
Bytes Wav(double seconds) {
  const uint32_t samples = uint32_t(8000 * seconds);
  Bytes b = {'R', 'I', 'F', 'F'};
  Put32(b, 36 + samples * 2);
  for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 1);
  Put32(b, 8000);
  Put32(b, 16000);
  Put16(b, 2);
  Put16(b, 16);
  for (char c : std::string("data")) b.push_back(uint8_t(c));
  Put32(b, samples * 2);
  for (uint32_t i = 0; i < samples; ++i)
    Put16(b, uint16_t(int16_t(8000 * std::sin(i * 2 * M_PI * 440 / 8000))));
  return b;
}

// One track of format 0 at 120 beats a minute, 96 ticks a beat: a note that
// lasts `beats` beats (half a second each).
Bytes Midi(int beats) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
  const uint32_t ticks = uint32_t(beats) * 96;
  const Bytes events = {
      0x00, 0x90, 60,   100, uint8_t(0x80 | (ticks >> 7)), uint8_t(ticks & 0x7F), 0x80, 60, 0,
      0x00, 0xFF, 0x2F, 0x00};
  for (char c : std::string("MTrk")) b.push_back(uint8_t(c));
  PutBE32(b, uint32_t(events.size()));
  b.insert(b.end(), events.begin(), events.end());
  return b;
}

// The MP3 and AVI files come from the build (tests/CMakeLists.txt): a test
// that starts a process cannot run under ThreadSanitizer.
bool Media(const char* name, const std::string& out) {
  std::error_code e;
  fs::copy_file(fs::path(SAVER_TEST_MEDIA) / name, out, fs::copy_options::overwrite_existing, e);
  return !e;
}

// Runs the event loop until done() or a generous guard runs out.
bool WaitFor(const std::function<bool()>& done, int guardMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > guardMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class SystemPlayer : public ::testing::Test {
 protected:
  void SetUp() override { test::GuiApp(); }
  test::TempDir dir;
  std::shared_ptr<MediaPlayerFactory> players = MakeSystemMediaPlayers(true);
};

TEST_F(SystemPlayer, PlaysEachFormatToItsEnd) {
  struct Case {
    const char* file;
    std::function<bool(const std::string&)> make;
    QSize natural;
  } const cases[] = {
      {"a.wav",
       [](const std::string& f) {
         WriteFileBytes(f, Wav(0.3));
         return true;
       },
       {}},
      {"b.MID",
       [](const std::string& f) {
         WriteFileBytes(f, Midi(1));
         return true;
       },
       {}},
      {"c.mp3", [](const std::string& f) { return Media("tone-0.4.mp3", f); }, {}},
      {"d.avi", [](const std::string& f) { return Media("testsrc-0.5.avi", f); }, {320, 240}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    const std::string file = dir.File(k.file);
    if (!k.make(file)) {
      ADD_FAILURE() << "the build makes this file";
      continue;
    }
    auto p = players->Create();
    int ends = 0, opened = -1;
    p->OnNotify = [&] { ++ends; };
    p->OnOpen = [&](bool ok) { opened = ok; };
    p->FileName = file;
    ASSERT_TRUE(p->Open());
    // Asked while the file still loads: it plays once loaded.
    p->Notify = true;
    ASSERT_TRUE(p->Play());
    ASSERT_TRUE(WaitFor([&] { return ends > 0; }));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(p->NotifyValue, TMPNotifyValue::nvSuccessful);
    EXPECT_EQ(p->NaturalSize(), k.natural);
    // Played again from the start, and closed before its end: aborted.
    p->Notify = true;
    ASSERT_TRUE(p->Play());
    p->Close();
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(p->NotifyValue, TMPNotifyValue::nvAborted);
  }
}

// One player takes song after song, MIDI after MIDI with other sound
// between: the synthesizer it keeps plays each from its start to its end.
TEST_F(SystemPlayer, PlaysMidiSongsOneAfterAnother) {
  const std::string first = dir.File("one.mid"), wav = dir.File("two.wav"),
                    second = dir.File("three.mid");
  WriteFileBytes(first, Midi(1));
  WriteFileBytes(wav, Wav(0.2));
  WriteFileBytes(second, Midi(1));
  auto p = players->Create();
  int ends = 0;
  p->OnNotify = [&] { ++ends; };
  for (const std::string* file : {&first, &second, &wav, &first}) {
    SCOPED_TRACE(*file);
    p->FileName = *file;
    ASSERT_TRUE(p->Open());
    p->Notify = true;
    const int before = ends;
    ASSERT_TRUE(p->Play());
    ASSERT_TRUE(WaitFor([&] { return ends > before; }));
    EXPECT_EQ(p->NotifyValue, TMPNotifyValue::nvSuccessful);
    p->Close();
  }
}

// A close while the file loads (mpv starting, or the first MIDI song's
// synthesizer being made): the waiting play ends aborted, and neither the
// open nor the play reports anything afterwards.
TEST_F(SystemPlayer, CloseWhileLoadingCancelsTheOpen) {
  const std::string wav = dir.File("a.wav"), midi = dir.File("a.mid");
  WriteFileBytes(wav, Wav(0.3));
  WriteFileBytes(midi, Midi(1));
  for (const std::string& file : {wav, midi}) {
    for (int warm = 0; warm < 2; ++warm) {  // before and after the plug-in is there
      SCOPED_TRACE(file + " " + std::to_string(warm));
      auto p = players->Create();
      int ends = 0, opens = 0;
      p->OnNotify = [&] { ++ends; };
      p->OnOpen = [&](bool) { ++opens; };
      p->FileName = file;
      ASSERT_TRUE(p->Open());
      p->Notify = true;
      ASSERT_TRUE(p->Play());
      p->Close();
      EXPECT_EQ(ends, 1);
      EXPECT_EQ(p->NotifyValue, TMPNotifyValue::nvAborted);
      WaitFor([] { return false; }, 1500);
      EXPECT_EQ(opens, 0);
      EXPECT_EQ(ends, 1);
      // Opened again afterwards, it plays.
      int opened = -1;
      p->OnOpen = [&](bool ok) { opened = ok; };
      ASSERT_TRUE(p->Open());
      ASSERT_TRUE(WaitFor([&] { return opened >= 0; }));
      EXPECT_EQ(opened, 1);
    }
  }
  // A player destroyed while its synthesizer is still being made waits for
  // it and reports nothing.
  int reports = 0;
  {
    auto p = players->Create();
    p->OnOpen = [&](bool) { ++reports; };
    p->FileName = midi;
    ASSERT_TRUE(p->Open());
  }
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(reports, 0);
}

TEST_F(SystemPlayer, RefusesWhatItCannotPlay) {
  const std::string text = dir.File("notes.mp3"), midi = dir.File("bad.mid");
  WriteFileBytes(text, Bytes(2000, 'x'));
  WriteFileBytes(midi, Bytes{'M', 'T', 'h', 'x', 1, 2});
  for (const std::string& f : {text, midi, dir.File("missing.wav")}) {
    SCOPED_TRACE(f);
    auto p = players->Create();
    int ends = 0, opened = -1;
    p->OnNotify = [&] { ++ends; };
    p->OnOpen = [&](bool ok) { opened = ok; };
    p->FileName = f;
    // Refused at once, or once it has been tried; a play asked meanwhile fails.
    if (p->Open()) {
      p->Notify = true;
      EXPECT_TRUE(p->Play());
      ASSERT_TRUE(WaitFor([&] { return opened >= 0; }));
      EXPECT_EQ(opened, 0);
      EXPECT_EQ(ends, 1);
      EXPECT_EQ(p->NotifyValue, TMPNotifyValue::nvFailure);
    }
    EXPECT_FALSE(p->Play());
    p->Close();
  }
}

Bytes Png(QColor c) { return test::SolidPng(40, 30, c); }

PackageContent::Item Picture(QColor c) {
  PackageContent::Item it;
  it.record.extension = ".PNG";
  it.data = {Png(c), true};
  return it;
}

class SystemPlayerShow : public SystemPlayer {
 protected:
  std::unique_ptr<TSSWindow> Start(const PackageContent& c) {
    fake.desktop->monitors = {QRect(0, 0, 320, 240)};
    Platform platform = fake.Bundle();
    platform.media = players;
    const std::string path = dir.File("show.scr");
    test::WritePackagedFile(path, c);
    auto w = std::make_unique<TSSWindow>(platform, QString::fromStdString(path), QStringList{"/s"});
    w->FormCreate();
    return w;
  }
  static PackageContent Show() {
    PackageContent c;
    c.strings.title() = "Real";
    c.header.secondsPerItem = 60;
    c.header.sizeMode = 1;
    c.items = {Picture(Qt::red), Picture(Qt::green)};
    return c;
  }
  static PackageContent::Melody Melody(const char* ext, Bytes data) {
    PackageContent::Melody m;
    m.record.extension = ext;
    m.data = {std::move(data), true};
    return m;
  }
  FakePlatform fake;
};

TEST_F(SystemPlayerShow, MelodiesOfEachFormatPlayInTurn) {
  const std::string mp3 = dir.File("t.mp3");
  ASSERT_TRUE(Media("tone-0.4.mp3", mp3));
  PackageContent c = Show();
  c.melodies = {Melody(".wav", Wav(0.3)), Melody(".mp3", ReadFileBytes(mp3)),
                Melody(".mid", Midi(1))};
  auto w = Start(c);
  TShowSound& s = Peek(*w).Sound;
  ASSERT_EQ(s.SndPlay->FileName, ScratchFile(kScratchMelody, ".wav"));
  const char* next[] = {".mp3", ".mid"};
  for (int track = 1; track <= 2; ++track) {
    ASSERT_TRUE(WaitFor([&] { return s.CurrentMelody == track; }))
        << "track " << track - 1 << " ended";
    EXPECT_EQ(s.SndPlay->FileName, ScratchFile(kScratchMelody, next[track - 1]));
    EXPECT_TRUE(fs::exists(s.SndPlay->FileName));
  }
  ASSERT_TRUE(WaitFor([&] { return s.CurrentMelody == 3; })) << "the MIDI track ended";
  for (const char* ext : {".wav", ".mp3", ".mid"})
    EXPECT_FALSE(fs::exists(ScratchFile(kScratchMelody, ext))) << ext;
  w->close();
}

TEST_F(SystemPlayerShow, AMelodyThatIsNoAudioStopsTheMusicQuietly) {
  PackageContent c = Show();
  c.header.loopMusic = true;
  c.melodies = {Melody(".mp3", Bytes(3000, 'x')), Melody(".wav", Wav(0.2))};
  auto w = Start(c);
  ASSERT_FALSE(w->Terminated());
  int opened = -1;
  Peek(*w).Sound.SndPlay->OnOpen = [&](bool ok) { opened = ok; };
  ASSERT_TRUE(WaitFor([&] { return opened >= 0; }));
  EXPECT_EQ(opened, 0);
  WaitFor([] { return false; }, 500);
  // The open failed: nothing is open to play, and no track followed.
  EXPECT_FALSE(Peek(*w).Sound.SndPlay->Play());
  EXPECT_EQ(Peek(*w).Sound.CurrentMelody, 0);
  EXPECT_TRUE(Peek(*w).Timer.Enabled()) << "the show goes on";
  w->close();
}

TEST_F(SystemPlayerShow, AVideoPlaysAndTheShowMovesOnAfterIt) {
  const std::string avi = dir.File("v.avi");
  ASSERT_TRUE(Media("testsrc-2.avi", avi));
  PackageContent c = Show();
  PackageContent::Item video;
  video.record.extension = ".AVI";
  video.data = {ReadFileBytes(avi), false};
  c.items.insert(c.items.begin() + 1, video);
  auto w = Start(c);
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  // The video starts once it has loaded.
  ASSERT_TRUE(WaitFor([&] { return Peek(*w).video.VideoPlaying; }));
  EXPECT_FALSE(Peek(*w).Timer.Enabled());
  ASSERT_TRUE(WaitFor([&] { return !Peek(*w).video.VideoPlaying; }));
  EXPECT_TRUE(Peek(*w).Timer.Enabled());
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(160, 120), qRgb(0, 255, 0));
  w->close();
}

TEST_F(SystemPlayerShow, TheVideoIsDrawnInsideTheDisplayPanel) {
  const std::string avi = dir.File("v.avi");
  ASSERT_TRUE(Media("testsrc-2.avi", avi));
  players = MakeSystemMediaPlayers(true, true);
  PackageContent c = Show();
  c.header.backgroundColor = c.header.backgroundColor2 = 0;  // black
  PackageContent::Item video;
  video.record.extension = ".avi";
  video.record.sizeMode = 2;
  video.data = {ReadFileBytes(avi), true};
  c.items = {video, Picture(Qt::red)};
  auto w = Start(c);
  ASSERT_TRUE(WaitFor([&] { return Peek(*w).video.VideoPlaying; }));
  ASSERT_EQ(Controls(*w).PanelDisplay->size(), QSize(321, 241));
  // The test pattern is colourful; a panel that shows nothing stays black.
  auto coloured = [&] {
    const QImage shot = Controls(*w).PanelDisplay->grab().toImage();
    int lit = 0;
    for (int y = 10; y < shot.height(); y += 40)
      for (int x = 10; x < shot.width(); x += 40)
        if (qGray(shot.pixel(x, y)) > 60) ++lit;
    return lit > 10;
  };
  EXPECT_TRUE(WaitFor(coloured, 10000));
  w->close();
}

}  // namespace
}  // namespace saver
