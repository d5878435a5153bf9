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

// What the sound asks of the show each time it needs it: the package's
// records with the settings in effect (they change while the show runs),
// the user's own music list when it replaces the package's, and the show's
// random source.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  virtual const Package* ShowPackage() const = 0;                    // null before one is read
  virtual const std::vector<std::string>* OwnMusicList() const = 0;  // null: the package's
  virtual int32_t Random(int32_t n) = 0;
  virtual const std::string& ProgramFile() const = 0;
};

class TShowSound {
 public:
  // Either player may be null (no media players on this system).
  TShowSound(std::unique_ptr<TMediaPlayer> sndPlay, std::unique_ptr<TMediaPlayer> enterSndPlay);
  // Takes the players (either may be null); the music follows SndPlay's ends.
  void UsePlayers(std::unique_ptr<TMediaPlayer> sndPlay,
                  std::unique_ptr<TMediaPlayer> enterSndPlay);

  void SetSource(SoundSource* source) { source_ = source; }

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
  bool UsesOwnList() const { return OwnList() != nullptr; }

  int32_t CurrentMelody = 0;
  std::vector<int32_t> MelodyDeck;
  bool MelodyDeckSpent = false;
  std::unique_ptr<TMediaPlayer> SndPlay, EnterSndPlay;

 private:
  std::string MelodyFile(int32_t index) const;
  const Package* Pkg() const { return source_ ? source_->ShowPackage() : nullptr; }
  const std::vector<std::string>* OwnList() const {
    return source_ ? source_->OwnMusicList() : nullptr;
  }

  SoundSource* source_ = nullptr;
};

}  // namespace saver
