// The system's media players with null outputs, on files the tests write:
// WAV and MIDI by hand, MP3 and AVI made by ffmpeg at build time.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>

#include <filesystem>

#include "platform/media_player.h"
#include "support/gui_app.h"
#include "support/media_files.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace saver {
namespace {

using test::Media;
using test::Midi;
using test::Wav;
namespace fs = std::filesystem;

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

}  // namespace
}  // namespace saver
