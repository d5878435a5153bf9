// Music, item sounds and video items in the whole window with fake media
// players that end a play only when the test says so.
#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "platform/scratch_folder.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/window_access.h"
#include "support/window_fixture.h"

namespace saver {
namespace {

namespace fs = std::filesystem;

// The window creates its players in this order.
constexpr int kSndPlay = 0, kEnterSndPlay = 1, kMPlay = 2;

// Every melody gets its own extension, so the played file tells the track.
const char* const kTrackExt[] = {".mp3", ".wav", ".mid", ".ogg", ".wma"};

Bytes Png(QColor c) { return test::SolidPng(40, 30, c); }

// soundIndex selects an entry of the package's sounds, and -1 stands for none.
PackageContent::Item Picture(QColor c, int32_t soundIndex = -1) {
  PackageContent::Item it;
  it.record.extension = ".PNG";
  it.record.soundIndex = soundIndex;
  it.data = {Png(c), true};
  return it;
}

PackageContent::Item Video(int32_t soundIndex = -1) {
  PackageContent::Item it;
  it.record.extension = ".avi";
  it.record.soundIndex = soundIndex;
  // Random bytes will do, because the fake player never decodes them; it is told when the play
  // ends.
  it.data = {test::RandomBytes(300, 7), true};
  return it;
}

// tracks must not exceed 5, the number of extensions in kTrackExt, which the loop indexes
// directly.
PackageContent Show(int tracks) {
  PackageContent c;
  c.strings.title() = "Tunes";
  c.header.secondsPerItem = 5;
  c.header.sizeMode = 1;
  c.header.exitOnEscape = true;
  c.items = {Picture(Qt::red), Picture(Qt::green), Picture(Qt::blue)};
  for (int i = 0; i < tracks; ++i) {
    PackageContent::Melody m;
    m.record.extension = kTrackExt[i];
    m.data = {test::RandomBytes(500 + i, i), i % 2 == 0};
    c.melodies.push_back(m);
  }
  return c;
}

class SoundWindow : public test::WindowFixture {
 protected:
  // Ids are positions in the order of creation. at() throws if the window has not created that
  // player, instead of reading past the end.
  FakeMediaPlayer& Player(int id) { return *fake.media->created.at(size_t(id)); }
  // The track index of each built-in melody played so far.
  std::vector<int> Tracks() {
    // Each played path is matched against the five melody scratch names. Other files, such as
    // those of a user's own playlist, match none and are left out.
    std::vector<int> out;
    for (const std::string& f : Player(kSndPlay).played)
      for (int i = 0; i < 5; ++i)
        if (f == ScratchFile(kScratchMelody, kTrackExt[i])) out.push_back(i);
    return out;
  }
  static bool AnyMelodyFile() {
    for (const char* ext : kTrackExt)
      if (fs::exists(ScratchFile(kScratchMelody, ext))) return true;
    return false;
  }
};

struct MusicCase {
  const char* name;
  int tracks;
  bool shuffle, loop, oneRandom, mute;
  int ends;                // tracks ended successfully by the test
  // The first track starts by itself and each successful end may start another. Three tracks with
  // five ends give 3 plays without loop, as the last three ends start nothing, and 1 + 5 = 6 with
  // it.
  size_t plays;            // tracks started in all
  std::vector<int> order;  // sequential: exactly these; shuffle: empty
};

TEST_F(SoundWindow, MusicOrder) {
  const MusicCase cases[] = {
      {"sequential", 3, false, false, false, false, 5, 3, {0, 1, 2}},
      {"sequential loop", 3, false, true, false, false, 5, 6, {0, 1, 2, 0, 1, 2}},
      {"one track loop", 1, false, true, false, false, 3, 4, {0, 0, 0, 0}},
      {"shuffle", 3, true, false, false, false, 5, 3, {}},
      {"shuffle loop", 3, true, true, false, false, 8, 9, {}},
      {"shuffle one track loop", 1, true, true, false, false, 3, 4, {0, 0, 0, 0}},
      {"one random", 5, false, false, true, false, 2, 1, {}},
      {"one random loop", 5, true, true, true, false, 2, 3, {}},
      {"mute", 3, false, true, false, true, 0, 0, {}},
      {"mute shuffle", 3, true, true, false, true, 0, 0, {}},
      {"no melodies", 0, false, true, false, false, 0, 0, {}},
  };
  for (const MusicCase& k : cases) {
    SCOPED_TRACE(k.name);
    // A new platform drops the plays, players and settings of the previous case. It also drops the
    // screen, which therefore has to be set again before Start.
    fake = FakePlatform();
    fake.desktop->monitors = {QRect(0, 0, 320, 240)};
    PackageContent c = Show(k.tracks);
    c.header.shuffleMusic = k.shuffle;
    c.header.loopMusic = k.loop;
    c.header.playOneRandom = k.oneRandom;
    c.header.muteSounds = k.mute;
    auto w = Start(c);
    ASSERT_FALSE(w->Terminated());
    for (int i = 0; i < k.ends; ++i) {
      // Counted before every end, so a track that leaves its predecessor's file behind is noticed
      // while the music still runs, not just after closing.
      EXPECT_LE(
          std::count_if(std::begin(kTrackExt), std::end(kTrackExt),
                        [](const char* e) { return fs::exists(ScratchFile(kScratchMelody, e)); }),
          1)
          << "the previous track's file is deleted";
      Player(kSndPlay).Finish();
    }
    const std::vector<int> tracks = Tracks();
    ASSERT_EQ(tracks.size(), k.plays);
    if (!k.order.empty()) {
      EXPECT_EQ(tracks, k.order);
    }
    // Shuffling works like dealing from a deck: with 3 tracks and 9 plays, the groups at 0, 3 and
    // 6 must each contain three different tracks. The order inside a group is random and is not
    // checked.
    if (k.shuffle && !k.oneRandom && k.tracks > 1) {
      // Every deal holds each track exactly once.
      for (size_t deal = 0; deal + size_t(k.tracks) <= tracks.size(); deal += size_t(k.tracks))
        EXPECT_EQ(std::set<int>(tracks.begin() + long(deal), tracks.begin() + long(deal) + k.tracks)
                      .size(),
                  size_t(k.tracks));
    }
    // With loop the same track repeats: two ends give 3 plays but a single distinct index.
    if (k.oneRandom) {
      EXPECT_EQ(std::set<int>(tracks.begin(), tracks.end()).size(), 1u) << "one track, drawn once";
    }
    if (k.shuffle && !k.loop && k.tracks > 1) {
      EXPECT_TRUE(Peek(*w).Sound.MelodyDeckSpent);
    }
    // The window has to be closed first, since the current track's file exists as long as it is in
    // use.
    w->close();
    EXPECT_FALSE(AnyMelodyFile()) << "no melody file stays after the show";
  }
}

TEST_F(SoundWindow, AFailedOrAbortedEndStartsNothing) {
  for (TMPNotifyValue v :
       {TMPNotifyValue::nvAborted, TMPNotifyValue::nvFailure, TMPNotifyValue::nvSuperseded}) {
    fake = FakePlatform();
    fake.desktop->monitors = {QRect(0, 0, 320, 240)};
    PackageContent c = Show(3);
    // With loop on and three tracks, a successful end would certainly start another track. That
    // only track 0 was played is thus due to the notify value.
    c.header.loopMusic = true;
    auto w = Start(c);
    Player(kSndPlay).Finish(v);
    EXPECT_EQ(Tracks(), std::vector<int>{0}) << int(v);
    w->close();
  }
}

TEST_F(SoundWindow, AnOwnPlaylistStopsAtAMissingFileAndKeepsItsFiles) {
  const std::string first = dir.File("first.mp3"), third = dir.File("third.mp3");
  WriteFileBytes(first, test::RandomBytes(100, 1));
  WriteFileBytes(third, test::RandomBytes(100, 3));
  // The settings key is the package title set in Show, so the two names must stay equal for the
  // playlist to be found.
  fake.settings->Key("Tunes")["UseCustomPlaylist"] = int32_t(1);
  auto& list = fake.settings->Key("Tunes", "PlayList");
  list["item0"] = first;
  // This path is never written to disk. The third file does exist, so reaching it would show that
  // the gap had been skipped.
  list["item1"] = dir.File("deleted.mp3");
  list["item2"] = third;
  PackageContent c = Show(2);
  // Loop is on as well, so the test also shows that the music does not start over from the first
  // file at the gap.
  c.header.loopMusic = true;
  auto w = Start(c);
  EXPECT_EQ(Player(kSndPlay).played, std::vector<std::string>{first});
  Player(kSndPlay).Finish();
  EXPECT_EQ(Player(kSndPlay).played, std::vector<std::string>{first})
      << "the music ends at the gap";
  EXPECT_FALSE(AnyMelodyFile()) << "no built-in track was unpacked";
  w->close();
  // The files belong to the user: unlike unpacked melodies, they must survive the close.
  EXPECT_TRUE(fs::exists(first) && fs::exists(third));
}

TEST_F(SoundWindow, OneRandomFromTheOwnPlaylistPlaysOnlyTheDrawnTrack) {
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back(dir.File("own" + std::to_string(i) + ".mp3"));
    WriteFileBytes(files.back(), test::RandomBytes(100, uint32_t(i)));
  }
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "no loop");
    fake = FakePlatform();
    fake.desktop->monitors = {QRect(0, 0, 320, 240)};
    fake.settings->Key("Tunes")["UseCustomPlaylist"] = int32_t(1);
    auto& list = fake.settings->Key("Tunes", "PlayList");
    for (size_t i = 0; i < files.size(); ++i) list["item" + std::to_string(i)] = files[i];
    PackageContent c = Show(2);
    c.header.playOneRandom = true;
    c.header.loopMusic = loop;
    auto w = Start(c);
    // Four files are listed, but the list is cut down to the drawn one, so looping has nothing
    // else to move to.
    EXPECT_EQ(Peek(*w).Sound.TrackCount(), 1);
    // A reference, not a copy, so the plays added by the ends below show up in it.
    const std::vector<std::string>& played = Player(kSndPlay).played;
    ASSERT_EQ(played.size(), 1u);
    for (int i = 0; i < 3; ++i) Player(kSndPlay).Finish();
    // One play at the start plus three ends makes 4 with loop; without it the first play remains
    // the only one.
    EXPECT_EQ(played, std::vector<std::string>(loop ? 4 : 1, played.front()))
        << "the drawn track alone, again and again only with Loop";
    w->close();
  }
}

TEST_F(SoundWindow, ATrackThatCannotBePlayedEndsTheMusicQuietly) {
  // Track 1 has the extension .wav, so this path fails exactly when the second melody is opened.
  fake.media->unplayable->push_back(ScratchFile(kScratchMelody, ".wav"));
  PackageContent c = Show(3);
  c.header.loopMusic = true;
  auto w = Start(c);
  Player(kSndPlay).Finish();
  EXPECT_EQ(Tracks(), std::vector<int>{0}) << "track 1 failed to open";
  EXPECT_FALSE(Player(kSndPlay).playing);
  EXPECT_FALSE(w->Terminated());
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(160, 120), qRgb(0, 255, 0)) << "the show goes on";
  w->close();
}

// Two pictures with sounds 0 and 1, two without, then a video and a Flash item. The last two also
// carry a sound index, so that a test can show it is ignored. There are no melodies, so music does
// not mix in.
PackageContent SoundItems() {
  PackageContent c = Show(0);
  c.items = {Picture(Qt::red, 0), Picture(Qt::green, 1), Picture(Qt::blue), Picture(Qt::yellow),
             Video(0)};
  PackageContent::Item flash;
  flash.record.extension = ".swf";
  flash.record.soundIndex = 1;
  flash.data = {test::RandomBytes(64, 9), true};
  c.items.push_back(flash);
  for (const char* ext : {".wav", ".mp3"}) {
    PackageContent::Sound s;
    s.record.extension = ext;
    s.data = {test::RandomBytes(200, 4), true};
    c.sounds.push_back(s);
  }
  return c;
}

TEST_F(SoundWindow, EachPictureStartsItsOwnSound) {
  auto w = Start(SoundItems());
  FakeMediaPlayer& snd = Player(kEnterSndPlay);
  const std::string wav = ScratchFile(kScratchItemSound, ".wav");
  const std::string mp3 = ScratchFile(kScratchItemSound, ".mp3");
  EXPECT_EQ(snd.played, std::vector<std::string>{wav});
  EXPECT_TRUE(snd.playing && fs::exists(wav));

  ASSERT_TRUE(Peek(*w).Timer.Fire());  // the second sound replaces the first
  EXPECT_EQ(snd.played, (std::vector<std::string>{wav, mp3}));
  EXPECT_FALSE(fs::exists(wav)) << "the previous sound's file is deleted";
  EXPECT_TRUE(snd.playing);

  // Comparing the count over the two silent pictures also rules out a close followed by a restart,
  // which the playing flag alone would miss.
  const int closes = snd.closes;
  ASSERT_TRUE(Peek(*w).Timer.Fire());  // no sound: the last one plays on
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_TRUE(snd.playing);
  EXPECT_EQ(snd.closes, closes);

  // The fake video's size has to be known before the video item comes up.
  fake.media->created[kMPlay]->natural = QSize(32, 24);
  ASSERT_TRUE(Peek(*w).Timer.Fire());  // the video
  ASSERT_TRUE(Peek(*w).video.VideoPlaying);
  // The item timer is off while a video plays, so without this end the next Fire() would fail.
  Player(kMPlay).Finish();
  ASSERT_TRUE(Peek(*w).Timer.Fire());  // the Flash movie
  EXPECT_EQ(snd.played.size(), 2u) << "video and Flash items start no sound";
  EXPECT_TRUE(snd.playing);

  w->FinishScreenSaver(true);
  EXPECT_FALSE(snd.isOpen);
  EXPECT_FALSE(fs::exists(mp3)) << "deleted at the finish";
}

TEST_F(SoundWindow, MuteAndThePreviewStartNoSound) {
  struct Case {
    const char* name;
    bool mute;
    QStringList args;
  } const cases[] = {{"mute", true, {"/s"}}, {"preview", false, {"/p", "1234"}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fake = FakePlatform();
    fake.desktop->monitors = {QRect(0, 0, 320, 240)};
    PackageContent c = SoundItems();
    // Melodies are added so that music and item sounds both have something to play if the rule
    // fails.
    c.melodies = Show(2).melodies;
    c.header.muteSounds = k.mute;
    auto w = Start(c, k.args);
    ASSERT_FALSE(w->Terminated());
    // The full-screen case steps on to the second picture, which has a sound of its own; the
    // preview is checked right after its start.
    if (!k.args.contains("/p")) {
      ASSERT_TRUE(Peek(*w).Timer.Fire());
    }
    for (FakeMediaPlayer* p : fake.media->created) EXPECT_TRUE(p->played.empty()) << p->id;
    w->close();
  }
}

PackageContent VideoShow() {
  PackageContent c = Show(1);
  c.header.sizeMode = 0;
  c.items = {Picture(Qt::red), Video(), Picture(Qt::green)};
  // The video's own size mode differs from the header's 0, so the panel's size shows which of the
  // two was used.
  c.items[1].record.sizeMode = 2;
  c.header.videoSoundOff = true;
  return c;
}

TEST_F(SoundWindow, AVideoPlaysInThePanelAndItsEndMovesTheShowOn) {
  fake.desktop->monitors = {QRect(0, 0, 1024, 768)};
  auto w = Start(VideoShow());
  FakeMediaPlayer& video = Player(kMPlay);
  video.natural = QSize(320, 240);
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  const std::string file = ScratchFile(kScratchItem, ".avi");
  ASSERT_EQ(video.played, std::vector<std::string>{file});
  EXPECT_TRUE(Peek(*w).video.VideoPlaying);
  // The 320 by 240 video is centred: (1024 - 320) / 2 = 352 and (768 - 240) / 2 = 264. The panel
  // is one pixel larger than the video in each direction.
  EXPECT_EQ(Controls(*w).PanelDisplay->geometry(), QRect(352, 264, 321, 241));
  EXPECT_TRUE(Controls(*w).PanelDisplay->isVisibleTo(w.get()));
  EXPECT_FALSE(Controls(*w).PanelDisplay->isEnabled()) << "the video takes no mouse input";
  EXPECT_EQ(video.display, Controls(*w).PanelDisplay);
  EXPECT_EQ(Controls(*w).Image32->surface().pixel(10, 10), qRgb(0, 0, 0))
      << "the background replaces the picture";
  EXPECT_TRUE(video.silent);
  EXPECT_FALSE(Peek(*w).Timer.Enabled()) << "the timer waits for the video";
  EXPECT_TRUE(fs::exists(file));

  *fake.nowMs += 5000;  // the video played five seconds
  video.Finish();
  EXPECT_FALSE(Peek(*w).video.VideoPlaying);
  EXPECT_FALSE(Controls(*w).PanelDisplay->isVisibleTo(w.get()));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(Peek(*w).Timer.Enabled());
  // The fake clock has moved on by 5000 ms, the full five seconds of an item, and the interval
  // expected is the minimum of 1.
  EXPECT_EQ(Peek(*w).Timer.Interval(), 1) << "the next item follows at once";
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Controls(*w).Image32->bitmap().pixel(512, 384), qRgb(0, 255, 0));
  EXPECT_EQ(video.played.size(), 1u);
  w->close();
}

TEST_F(SoundWindow, ASingleVideoLoops) {
  PackageContent c = VideoShow();
  // With a single item there is nothing to move on to, so the end of the video starts it again.
  c.items = {Video()};
  auto w = Start(c);
  FakeMediaPlayer& video = Player(kMPlay);
  ASSERT_EQ(video.played.size(), 1u);
  video.Finish();
  video.Finish();
  // One play at the start and one for each of the two ends. The file has to stay on disk between
  // them, or the repeat could not open it.
  EXPECT_EQ(video.played.size(), 3u);
  EXPECT_TRUE(Peek(*w).video.VideoPlaying);
  EXPECT_TRUE(fs::exists(video.FileName));
  w->close();
}

TEST_F(SoundWindow, AVideoThatCannotBeOpenedLeavesTheTimerRunning) {
  fake.media->unplayable->push_back(ScratchFile(kScratchItem, ".avi"));
  auto w = Start(VideoShow());
  // Here the video item comes up and fails to open. The timer must stay on, because no end of play
  // will come to restart it, and the next firing then shows green.
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_FALSE(Peek(*w).video.VideoPlaying);
  EXPECT_FALSE(Controls(*w).PanelDisplay->isVisibleTo(w.get()));
  EXPECT_TRUE(Peek(*w).Timer.Enabled());
  ASSERT_TRUE(Peek(*w).Timer.Fire());
  EXPECT_EQ(Controls(*w).Image32->bitmap().pixel(160, 120), qRgb(0, 255, 0));
  w->close();
}

TEST_F(SoundWindow, TheFinishStopsVideoThenMusicThenItemSoundAndDeletesTheirFiles) {
  PackageContent c = VideoShow();
  c.items[0].record.soundIndex = 0;
  PackageContent::Sound s;
  s.record.extension = ".wav";
  s.data = {test::RandomBytes(100, 2), false};
  c.sounds.push_back(s);
  auto w = Start(c);
  ASSERT_TRUE(Peek(*w).Timer.Fire());  // the video plays, the music and the sound too
  ASSERT_TRUE(Peek(*w).video.VideoPlaying);
  // The names are copied while the players are still open, so the check below does not depend on
  // what closing does to FileName.
  const std::string files[] = {Player(kMPlay).FileName, Player(kSndPlay).FileName,
                               Player(kEnterSndPlay).FileName};
  // Drops the closes logged during the start, so that the comparison sees only those of the
  // finish.
  fake.media->closeLog->clear();
  w->FinishScreenSaver(true);
  EXPECT_EQ(*fake.media->closeLog, (std::vector<int>{kMPlay, kSndPlay, kEnterSndPlay}));
  for (const std::string& f : files) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_EQ(Player(kSndPlay).played.size(), 1u) << "no track follows the stop";
}

}  // namespace
}  // namespace saver
