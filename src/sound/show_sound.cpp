/*
 * Plays music and item sounds through two separate players, asking source_ for the package, the
 * settings and the user's list at each step. The music drives itself: LoadMelody starts a track,
 * its end calls SndPlayNotify, and that picks the next index and calls LoadMelody again. A track
 * that does not start therefore ends the chain. Built-in tracks are unpacked to scratch files and
 * deleted after use, while files of the user's list are played in place and kept.
 */
#include "sound/show_sound.h"

#include <cstdio>
#include <filesystem>

#include "base/log_categories.h"
#include "package/extract.h"
#include "platform/scratch_folder.h"

namespace saver {

TShowSound::TShowSound(std::unique_ptr<TMediaPlayer> sndPlay,
                       std::unique_ptr<TMediaPlayer> enterSndPlay) {
  UsePlayers(std::move(sndPlay), std::move(enterSndPlay));
}

void TShowSound::UsePlayers(std::unique_ptr<TMediaPlayer> sndPlay,
                            std::unique_ptr<TMediaPlayer> enterSndPlay) {
  SndPlay = std::move(sndPlay);
  EnterSndPlay = std::move(enterSndPlay);
  // Only the music player gets a handler; nothing follows the end of an item sound.
  if (SndPlay) SndPlay->OnNotify = [this] { SndPlayNotify(); };
}

int32_t TShowSound::TrackCount() const {
  if (!Pkg()) return 0;
  return UsesOwnList() ? int32_t(OwnList()->size()) : Pkg()->header.melodyCount;
}

// Gives the same name for the same index each time, so a track can be deleted later without its
// path being stored. An index outside the package gives an empty name, which callers take as
// nothing to delete.
std::string TShowSound::MelodyFile(int32_t index) const {
  if (!Pkg() || index < 0 || size_t(index) >= Pkg()->melodies.size()) return {};
  return ScratchFile(kScratchMelody, Pkg()->melodies[size_t(index)].extension);
}

void TShowSound::StartMusic() {
  if (!Pkg() || Pkg()->header.muteSounds) return;
  if (Pkg()->header.shuffleMusic) {
    // As if a track had just ended: deals the first track of a new deck.
    if (SndPlay) SndPlay->NotifyValue = TMPNotifyValue::nvSuccessful;
    SndPlayNotify();
  } else {
    LoadMelody(CurrentMelody);
  }
}

void TShowSound::LoadMelody(int32_t index) {
  if (!SndPlay || !Pkg() || index < 0) return;
  std::string file;
  if (UsesOwnList()) {
    if (size_t(index) >= OwnList()->size()) return;
    file = (*OwnList())[size_t(index)];
    std::error_code ec;
    // A missing file plays nothing; no end will come, so the music ends.
    if (!std::filesystem::is_regular_file(file, ec)) return;
  } else {
    // The count comes from the package header and the records from the list actually read, so the
    // index has to lie within both.
    if (index >= TrackCount() || size_t(index) >= Pkg()->melodies.size()) return;
    const MelodyRecord& m = Pkg()->melodies[size_t(index)];
    file = MelodyFile(index);
    if (auto r = ExtractEntry(source_->ProgramFile(), file, m.entry.packed(),
                              Pkg()->MelodyPosition(m.entry), m.entry.packedSize, m.entry.dataSize);
        !r) {
      qCInfo(lcSound, "melody %d not played: %s", int(index), r.message().c_str());
      return;
    }
  }
  // The player is touched only from here on; each failure above returns with its state as it was.
  SndPlay->Close();
  SndPlay->FileName = file;
  SndPlay->Notify = true;
  if (SndPlay->Open()) SndPlay->Play();
}

void TShowSound::SndPlayNotify() {
  if (!SndPlay || !Pkg()) return;
  if (SndPlay->NotifyValue != TMPNotifyValue::nvSuccessful) return;
  SndPlay->Notify = false;
  SndPlay->Close();
  if (!UsesOwnList()) {
    // Has to run before CurrentMelody changes below, since the name is worked out from it.
    const std::string done = MelodyFile(CurrentMelody);
    if (!done.empty()) std::remove(done.c_str());
  }
  const int32_t count = TrackCount();
  const bool loop = Pkg()->header.loopMusic;
  if (Pkg()->header.shuffleMusic) {
    // The deck holds the track numbers still to play and is refilled only when empty. Three tracks
    // become 0, 1, 2, each place is swapped with a random one, and tracks are then dealt from the
    // back. Without looping, dealing the last one sets MelodyDeckSpent, so the next end finds no
    // deck and sets CurrentMelody to -1, which loads nothing.
    if (MelodyDeck.empty() && !MelodyDeckSpent) {
      for (int32_t k = 0; k < count; ++k) MelodyDeck.push_back(k);
      for (int32_t j = 0; j < count; ++j)
        std::swap(MelodyDeck[size_t(j)], MelodyDeck[size_t(source_->Random(count))]);
    }
    if (MelodyDeck.empty()) {
      CurrentMelody = -1;
    } else {
      CurrentMelody = MelodyDeck.back();
      MelodyDeck.pop_back();
      if (MelodyDeck.empty() && !loop) MelodyDeckSpent = true;
    }
  } else {
    ++CurrentMelody;
    // With three tracks, the end of track 2 gives 3, which wraps to 0 when looping. Otherwise it
    // stays 3 and the range test below ends the music.
    if (CurrentMelody >= count && loop) CurrentMelody = 0;
  }
  if (CurrentMelody >= 0 && CurrentMelody < count) LoadMelody(CurrentMelody);
}

// The previous sound is closed and deleted before the index is checked, so an index out of range,
// such as -1, just silences the player.
void TShowSound::LoadEnterSound(int32_t index) {
  if (!EnterSndPlay || !Pkg()) return;
  EnterSndPlay->Close();
  if (!EnterSndPlay->FileName.empty()) std::remove(EnterSndPlay->FileName.c_str());
  if (index < 0 || size_t(index) >= Pkg()->sounds.size()) return;
  const SoundRecord& s = Pkg()->sounds[size_t(index)];
  const std::string file = ScratchFile(kScratchItemSound, s.extension);
  // The name depends on the extension, so this can be another file than the one deleted above.
  std::remove(file.c_str());
  if (auto r = ExtractEntry(source_->ProgramFile(), file, s.entry.packed(),
                            Pkg()->EntryPosition(s.entry), s.entry.packedSize, s.entry.dataSize);
      !r) {
    qCInfo(lcSound, "item sound %d not played: %s", int(index), r.message().c_str());
    return;
  }
  EnterSndPlay->FileName = file;
  if (EnterSndPlay->Open()) EnterSndPlay->Play();
}

void TShowSound::StopMusic() {
  if (!SndPlay) return;
  // Cleared before closing, in the same order as in SndPlayNotify, so that stopping is not
  // followed by another track.
  SndPlay->Notify = false;
  SndPlay->Close();
  if (!UsesOwnList() && !SndPlay->FileName.empty()) std::remove(SndPlay->FileName.c_str());
}

void TShowSound::StopEnterSound() {
  if (!EnterSndPlay) return;
  EnterSndPlay->Close();
  if (!EnterSndPlay->FileName.empty()) std::remove(EnterSndPlay->FileName.c_str());
}

// Works from CurrentMelody instead of the player's FileName, so it needs no player. Once the music
// has run out, the index is out of range and nothing is deleted.
void TShowSound::DeleteMelodyFile() {
  if (UsesOwnList()) return;
  const std::string file = MelodyFile(CurrentMelody);
  if (!file.empty()) std::remove(file.c_str());
}

}  // namespace saver
