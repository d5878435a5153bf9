// The show with the system's media players (null outputs): melodies of each
// format in turn, and videos played in the display panel.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/media_player.h"
#include "platform/scratch_folder.h"
#include "support/media_files.h"
#include "support/wait_for.h"
#include "support/window_fixture.h"

namespace saver {
namespace {

using test::Media;
using test::Midi;
using test::Wav;
namespace fs = std::filesystem;

Bytes Png(QColor c) { return test::SolidPng(40, 30, c); }

PackageContent::Item Picture(QColor c) {
  PackageContent::Item it;
  it.record.extension = ".PNG";
  it.data = {Png(c), true};
  return it;
}

class SystemPlayerShow : public test::WindowFixture {
 protected:
  // Swaps just the media players; the rest of the platform stays fake. The member is read here, so
  // a test that wants other players must assign them before Start.
  Platform Bundle() override {
    Platform platform = fake.Bundle();
    platform.media = players;
    return platform;
  }
  static PackageContent Show() {
    PackageContent c;
    c.strings.title() = "Real";
    // A minute per item is far longer than the sounds and videos used here, so the item time does
    // not run out during the waits.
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
  std::shared_ptr<MediaPlayerFactory> players = MakeSystemMediaPlayers(true);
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
  // Indexed by track - 1: track 1 is the mp3 and track 2 the MIDI file, while the wav was checked
  // right after the start.
  const char* next[] = {".mp3", ".mid"};
  for (int track = 1; track <= 2; ++track) {
    ASSERT_TRUE(WaitFor([&] { return s.CurrentMelody == track; }))
        << "track " << track - 1 << " ended";
    EXPECT_EQ(s.SndPlay->FileName, ScratchFile(kScratchMelody, next[track - 1]));
    EXPECT_TRUE(fs::exists(s.SndPlay->FileName));
  }
  // Without loop the index runs one past the last melody, so 3 marks the end of a list with the
  // indexes 0 to 2.
  ASSERT_TRUE(WaitFor([&] { return s.CurrentMelody == 3; })) << "the MIDI track ended";
  for (const char* ext : {".wav", ".mp3", ".mid"})
    EXPECT_FALSE(fs::exists(ScratchFile(kScratchMelody, ext))) << ext;
  w->close();
}

TEST_F(SystemPlayerShow, AMelodyThatIsNoAudioStopsTheMusicQuietly) {
  PackageContent c = Show();
  c.header.loopMusic = true;
  // The first melody is 3000 bytes of text under an mp3 name. The second is valid and loop is on,
  // so silence afterwards comes from the failed open, not from a lack of tracks.
  c.melodies = {Melody(".mp3", Bytes(3000, 'x')), Melody(".wav", Wav(0.2))};
  auto w = Start(c);
  ASSERT_FALSE(w->Terminated());
  // Three states in one number: -1 until the player reports, then 0 for a failed open or 1 for a
  // good one.
  int opened = -1;
  Peek(*w).Sound.SndPlay->OnOpen = [&](bool ok) { opened = ok; };
  ASSERT_TRUE(WaitFor([&] { return opened >= 0; }));
  EXPECT_EQ(opened, 0);
  // The condition is never true, so this waits the full 500 ms and gives a wrongly started track
  // time to appear.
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
  // Placed between red and green, so green on the screen at the end proves that the show went past
  // the video.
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
  // Must come before Start, which builds the window with the players held in this member.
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
    // Samples a grid 40 pixels apart. In a 321 by 241 panel that is 8 columns by 6 rows, 48
    // points, of which more than 10 must be brighter than 60 on a scale of 0 to 255.
    for (int y = 10; y < shot.height(); y += 40)
      for (int x = 10; x < shot.width(); x += 40)
        if (qGray(shot.pixel(x, y)) > 60) ++lit;
    return lit > 10;
  };
  // Polls for up to ten seconds, because the first frame may be drawn some time after the play is
  // reported as started.
  EXPECT_TRUE(WaitFor(coloured, 10000));
  w->close();
}

}  // namespace
}  // namespace saver
