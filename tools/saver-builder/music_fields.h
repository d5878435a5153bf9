// The show's music: its built-in playlist in playing order, and the header
// flags that say how the player plays it.
#pragma once

#include <QStringList>

#include <cstddef>
#include <utility>
#include <vector>

#include "field_group.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace saver {

class TrackListWidget;

class MusicFields : public FieldGroup {
 public:
  MusicFields(const QString& title, FieldAccess access, QWidget* parent = nullptr);

  // Adds the files after the selected tracks (else at the end) in one step;
  // those the player cannot play are left out and listed with why.
  void AddMusic(const QStringList& files);

 protected:
  void FillControls() override;

 private:
  void AddMusicDialog();
  void RemoveSelected();
  void MoveSelected(int by);
  std::vector<size_t> SelectedTracks() const;
  void SelectTracks(const std::vector<size_t>& rows);
  void EnableButtons();

  TrackListWidget* tracks_;
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* up_;
  QPushButton* down_;
  QLabel* leftOut_;
  std::vector<std::pair<QCheckBox*, bool PackageHeader::*>> flags_;
};

}  // namespace saver
