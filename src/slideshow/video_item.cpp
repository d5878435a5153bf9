/*
 * Runs one movie at a time through the player in two stages: ShowMovie resets the player and
 * starts the load, and StartMovie carries on from the OnOpen callback, because the panel is placed
 * by the loaded movie's size. VideoPlaying turns true in StartMovie and false once MPlayNotify has
 * handled the end. MPlayNotify either replays the movie or closes it, deletes its file and calls
 * OnMovieEnd.
 */
#include "slideshow/video_item.h"

#include <cstdio>

namespace saver {

void VideoItem::UsePlayer(std::unique_ptr<TMediaPlayer> player) {
  MPlay = std::move(player);
  if (MPlay) MPlay->OnNotify = [this] { MPlayNotify(); };
}

bool VideoItem::ShowMovie(const std::string& file, QWidget* display, int32_t sizeMode,
                          int32_t screenWidth, int32_t screenHeight, bool soundOff, bool loopAlone,
                          const RandomBelow& random) {
  if (!MPlay) return false;  // fails as a video that cannot be opened
  MPlay->Notify = false;
  MPlay->SetDisplay(nullptr);
  MPlay->Close();
  MPlay->FileName = file;
  // The movie starts once the file has loaded; a file that fails then stays,
  // as after any failed load.
  MPlay->OnOpen = [=, this](bool ok) {
    // Runs after ShowMovie has returned, so the capture by value matters: it holds copies of
    // random and the other arguments, not references to the caller's.
    if (ok) StartMovie(display, sizeMode, screenWidth, screenHeight, soundOff, loopAlone, random);
  };
  return MPlay->Open();
}

void VideoItem::StartMovie(QWidget* display, int32_t sizeMode, int32_t screenWidth,
                           int32_t screenHeight, bool soundOff, bool loopAlone,
                           const RandomBelow& random) {
  if (EnablePanel) EnablePanel(false);
  const QSize natural = MPlay->NaturalSize();
  const PanelBounds b = PlaceDisplayPanel(sizeMode,
                                          IntRect{0, 0, natural.width(), natural.height()},
                                          screenWidth, screenHeight, random);
  if (PlacePanel) PlacePanel(b);
  MPlay->SetDisplay(display);
  if (soundOff) MPlay->SetVolumeZero();
  MPlay->Notify = true;
  MPlay->Play();
  if (ShowPanel) ShowPanel(true);
  loopAlone_ = loopAlone;
  VideoPlaying = true;
  if (OnMovieStart) OnMovieStart();
}

void VideoItem::GiveUpLoading() {
  if (MPlay && !VideoPlaying) MPlay->Close();
}

void VideoItem::MPlayNotify() {
  if (!MPlay || MPlay->NotifyValue != TMPNotifyValue::nvSuccessful) return;
  MPlay->Notify = false;
  if (!VideoPlaying) {
    MPlay->Close();
    return;
  }
  if (loopAlone_) {
    // Notify was cleared above and has to be set again, or the next end would go unreported and
    // the loop would stop after one replay.
    MPlay->Notify = true;
    MPlay->Play();
    return;
  }
  const std::string file = MPlay->FileName;
  MPlay->Close();
  if (ShowPanel) ShowPanel(false);
  std::remove(file.c_str());
  VideoPlaying = false;
  // Comes last: the handler may start the next item, and nothing here may then overwrite its
  // state.
  if (OnMovieEnd) OnMovieEnd();
}

void VideoItem::Stop() {
  if (!MPlay) return;
  MPlay->Notify = false;
  MPlay->Close();
  if (!MPlay->FileName.empty()) std::remove(MPlay->FileName.c_str());
}

}  // namespace saver
