// The show's sound: the music list played by `SndPlay` and the item sounds
// played by `EnterSndPlay`. Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/melody_list.h"
#include "package/package_reader.h"
#include "platform/media_player.h"

namespace saver {

// What the sound reads from the window, live: the package (its header holds
// the settings in effect), the running file and the active music list.
struct SoundSource {
  const Package* package = nullptr;
  std::string programFile;
  const bool* useCustomPlaylist = nullptr;  // rbPlayMyOwn
  const std::vector<std::string>* customPlaylist = nullptr;
  RandomBelow random;
};

class TShowSound {
 public:
  // Either player may be null (no media players on this system).
  TShowSound(std::unique_ptr<TMediaPlayer> sndPlay, std::unique_ptr<TMediaPlayer> enterSndPlay);
  // Takes the players (either may be null); the music follows SndPlay's ends.
  void UsePlayers(std::unique_ptr<TMediaPlayer> sndPlay, std::unique_ptr<TMediaPlayer> enterSndPlay);

  SoundSource source;

  // The music's start, once per full-screen run, before the first item.
  void StartMusic();
  void LoadMelody(int32_t index);
  void SndPlayNotify();
  void LoadEnterSound(int32_t index);
  // At the finish: the music, then the item sound, each closed and its file
  // deleted (the user's own files are never deleted).
  void StopMusic();
  void StopEnterSound();
  // When the window closes: the current built-in track's file once more.
  void DeleteMelodyFile();

  int32_t TrackCount() const;
  bool UsesOwnList() const { return source.useCustomPlaylist && *source.useCustomPlaylist; }

  int32_t CurrentMelody = 0;
  std::vector<int32_t> MelodyDeck;
  bool MelodyDeckSpent = false;
  std::unique_ptr<TMediaPlayer> SndPlay, EnterSndPlay;

 private:
  std::string MelodyFile(int32_t index) const;
};

}  // namespace saver
