// The playlist editor: the user's own audio files, added, removed,
// reordered and test-played; modal over the configuration panel.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace saver {

class MessageBoxes;
class MediaPlayerFactory;
class TMediaPlayer;

// The open dialog's filter, in the classic "text|patterns|..." form.
inline constexpr const char* kMelodyFilter =
    "Audio Files (*.mid;*.mp3;*wma;*.wav)|*.wav;*.mid;*.mp3;*wma|MIDI Files (*.mid)|*.mid|"
    "MP3 Files (*.mp3)|*.mp3|Wave Files (*.wav)|*.wav|Windows Media Audio (*wma)|*wma";
// The same filter as the file dialog takes it: each text as given, its
// patterns appended in the dialog's form (the dialog hides them).
QStringList DialogNameFilters(const QString& classicFilter);

class TPlaylistWindow : public QDialog {
 public:
  // media: makes the preview player; null plays nothing.
  TPlaylistWindow(std::shared_ptr<MessageBoxes> messages,
                  const std::shared_ptr<MediaPlayerFactory>& media, QWidget* parent = nullptr);
  ~TPlaylistWindow() override;

  void FormCreate();
  void UpdatePlaylistButtons();
  void btnMelodyAddClick();
  void btnMelodyDeleteClick();
  void btnMelodyDelAllClick();
  void btnMelodyUpClick();
  void btnMelodyDownClick();
  void btnPlayClick();
  void btnStopClick();
  void btnCloseClick();

  void SetLines(const std::vector<std::string>& lines);
  std::vector<std::string> Lines() const;

  // Runs the open dialog; the chosen files in the dialog's order, empty when
  // cancelled. Tests put a stand-in here.
  std::function<QStringList(QFileDialog&)> RunOpenDialog;

  QListWidget* lbMelodies;
  QPushButton* btnMelodyAdd;
  QPushButton* btnMelodyDelete;
  QPushButton* btnMelodyDelAll;
  QPushButton* btnMelodyUp;
  QPushButton* btnMelodyDown;
  QLabel* lblSoundPreview;
  QPushButton* btnPlay;
  QPushButton* btnStop;
  QPushButton* btnClose;
  QFileDialog* OpenMelodyDlg;
  // The sound preview; it keeps playing after the window closes.
  std::unique_ptr<TMediaPlayer> MPlay;

 private:
  void AddLine(const QString& path);

  std::shared_ptr<MessageBoxes> messages_;
};

}  // namespace saver
