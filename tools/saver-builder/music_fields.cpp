/*
 * Lists the show's melodies, shows some of its header flags as check boxes, and turns what the
 * user does to them into edits of the project. Row i of the list stands for melody i, so row
 * numbers serve directly as positions in the project. The handlers do not add, remove or move
 * rows: they change the project through Edit, FillControls rebuilds the rows from it, and the
 * handler then selects rows by their new positions.
 */
#include "music_fields.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <functional>

#include "field_rows.h"
#include "project/manifest.h"
#include "project/music_check.h"

namespace saver {

// The tracks: Delete and Alt+Up/Alt+Down act on them here, not on the
// window's items, whose menu actions have the same keys.
class TrackListWidget : public QListWidget {
 public:
  // Both must be set before a key arrives, since keyPressEvent calls them unchecked and an empty
  // std::function throws; MusicFields sets them right after creating the list.
  std::function<void()> remove;
  std::function<void(int by)> move;

  explicit TrackListWidget(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(ExtendedSelection);
  }

 protected:
  bool event(QEvent* e) override {
    // Qt offers a key as ShortcutOverride before it looks for a shortcut. Accepting it here makes
    // the key come back to keyPressEvent as an ordinary press; otherwise the window's menu action
    // would take it.
    if (e->type() == QEvent::ShortcutOverride && Ours(static_cast<QKeyEvent*>(e))) {
      e->accept();
      return true;
    }
    return QListWidget::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!Ours(e)) return QListWidget::keyPressEvent(e);
    if (e->matches(QKeySequence::Delete))
      remove();
    else
      move(e->key() == Qt::Key_Up ? -1 : +1);
  }

 private:
  static bool Ours(const QKeyEvent* e) {
    // Arrows on the numeric keypad carry KeypadModifier; without masking it, Alt+Up from there
    // would not equal plain AltModifier. Other modifiers still count, so Alt+Shift+Up stays with
    // the list.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return e->matches(QKeySequence::Delete) ||
           (mods == Qt::AltModifier && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down));
  }
};

namespace {

QPushButton* Button(QWidget* parent, const QString& text, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  QString spoken = text;
  b->setAccessibleName(spoken.remove('&').remove(QChar(0x2026)).trimmed());
  return b;
}

}  // namespace

MusicFields::MusicFields(const QString& title, FieldAccess access, QWidget* parent)
    : FieldGroup(title, std::move(access), parent) {
  tracks_ = AddField(form(), tr("Trac&ks:"), new TrackListWidget(this), "musicList");
  tracks_->remove = [this] { RemoveSelected(); };
  tracks_->move = [this](int by) { MoveSelected(by); };
  connect(tracks_, &QListWidget::itemSelectionChanged, this, [this] { EnableButtons(); });

  // The buttons say what they do: their text is their label.
  auto* row = new QWidget(this);
  auto* buttons = new QHBoxLayout(row);
  buttons->setContentsMargins(0, 0, 0, 0);
  add_ = Button(row, tr("A&dd Music\u2026"), "addMusicButton");
  remove_ = Button(row, tr("Remo&ve"), "removeMusicButton");
  up_ = Button(row, tr("Move &Up"), "moveMusicUpButton");
  down_ = Button(row, tr("Move Dow&n"), "moveMusicDownButton");
  for (QPushButton* b : {add_, remove_, up_, down_}) buttons->addWidget(b);
  buttons->addStretch(1);
  form()->addRow(QString(), row);
  connect(add_, &QPushButton::clicked, this, [this] { AddMusicDialog(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(up_, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { MoveSelected(+1); });

  leftOut_ = new QLabel(this);
  leftOut_->setObjectName("musicLeftOut");
  leftOut_->setAccessibleName(tr("Music left out"));
  leftOut_->setWordWrap(true);
  leftOut_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  leftOut_->hide();
  form()->addRow(leftOut_);

  // The panel's captions where it has the setting; the other two are the
  // package's alone.
  const std::pair<QString, bool PackageHeader::*> flags[] = {
      {tr("&Repeat playlist"), &PackageHeader::loopMusic},
      {tr("&Shuffle playlist item order"), &PackageHeader::shuffleMusic},
      {tr("S&elect and play just one random playlist item"), &PackageHeader::playOneRandom},
      {tr("&Let users play their own playlist"), &PackageHeader::allowCustomPlaylist},
      {tr("&Mute sounds"), &PackageHeader::muteSounds},
      {tr("V&ideos play without sound"), &PackageHeader::videoSoundOff},
  };
  // Object names matched to flags by index: the two arrays must keep the same order and length.
  static const char* const names[] = {"loopMusic",           "shuffleMusic", "playOneRandom",
                                      "allowCustomPlaylist", "muteSounds",   "videoSoundOff"};
  for (size_t i = 0; i < std::size(flags); ++i) {
    const auto& [label, field] = flags[i];
    auto* box = AddField(form(), label, new QCheckBox(this), names[i]);
    flags_.emplace_back(box, field);
    // field and label are copied because they refer into the local flags array, which is gone by
    // the time a box is toggled. toggled also fires for setChecked, which is why FillControls
    // blocks the box.
    connect(box, &QCheckBox::toggled, this, [this, field = field, label = label](bool on) {
      QString what = label;
      Edit(tr("Change \"%1\"").arg(what.remove('&')).toStdString(), [&](ShowProject& p) {
        PackageHeader h = p.show().header;
        h.*field = on;
        p.SetHeader(h);
      });
    });
  }
}

void MusicFields::FillControls() {
  // Read before clear() drops it. The selection is kept by position, not by file.
  const std::vector<size_t> selected = SelectedTracks();
  const auto& melodies = project().show().melodies;
  {
    QSignalBlocker block(tracks_);
    tracks_->clear();
    for (const ShowMelody& m : melodies) {
      const QString path = QString::fromStdString(m.file);
      auto* row = new QListWidgetItem(QFileInfo(path).fileName(), tracks_);
      row->setToolTip(path);
    }
  }
  std::vector<size_t> keep;
  // Positions past the new end are dropped: with tracks 1 and 4 selected and three melodies left,
  // just 1 stays selected.
  for (size_t r : selected)
    if (r < melodies.size()) keep.push_back(r);
  SelectTracks(keep);
  for (const auto& [box, field] : flags_) {
    QSignalBlocker block(box);
    box->setChecked(project().show().header.*field);
  }
}

void MusicFields::AddMusicDialog() {
  QStringList patterns;
  for (const std::string& e : MusicExtensions()) patterns << "*" + QString::fromStdString(e);
  QFileDialog dialog(this, tr("Add Music"));
  dialog.setObjectName("addMusicDialog");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters({tr("Music (%1)").arg(patterns.join(' ')), tr("All files (*)")});
  if (dialog.exec() != QDialog::Accepted) return;
  AddMusic(dialog.selectedFiles());
}

void MusicFields::AddMusic(const QStringList& files) {
  std::vector<ShowMelody> added;
  QStringList refused;
  for (const QString& file : files) {
    const std::string path = QFileInfo(file).absoluteFilePath().toStdString();
    if (auto why = WhyPlayerCannotPlayMusic(path)) {
      refused << tr("%1 %2").arg(QFileInfo(file).fileName(), QString::fromStdString(*why));
      continue;
    }
    ShowMelody melody;
    melody.file = path;
    melody.record.extension = ExtensionFromName(path, 5);
    added.push_back(std::move(melody));
  }
  // Set before the early return below, so the reasons show even when every file was refused; a
  // batch with no refusals hides the label again.
  leftOut_->setText(refused.isEmpty() ? QString()
                                      : tr("Left out: %1").arg(refused.join(QStringLiteral("; "))));
  leftOut_->setVisible(!refused.isEmpty());
  if (added.empty()) return;
  const std::vector<size_t> rows = SelectedTracks();
  // rows is ascending, so back() is the lowest selected track in the list: with 1 and 3 selected,
  // two new files go in at 4 and are then selected as 4 and 5.
  const size_t at = rows.empty() ? project().show().melodies.size() : rows.back() + 1;
  const size_t n = added.size();
  Edit(tr("Add music").toStdString(),
       [&](ShowProject& p) { p.Insert(&ShowContent::melodies, at, std::move(added)); });
  std::vector<size_t> now;
  for (size_t i = 0; i < n; ++i) now.push_back(at + i);
  SelectTracks(now);
}

void MusicFields::RemoveSelected() {
  const std::vector<size_t> rows = SelectedTracks();
  if (rows.empty()) return;
  Edit(tr("Remove music").toStdString(),
       [&](ShowProject& p) { p.Remove(&ShowContent::melodies, rows); });
  // Counted after the removal. The track that took the first removed place is selected, or else
  // the new last one: removing 3 and 4 of five leaves three, so min(3, 2) selects 2.
  const size_t count = project().show().melodies.size();
  if (count > 0) SelectTracks({std::min(rows.front(), count - 1)});
}

void MusicFields::MoveSelected(int by) {
  const std::vector<size_t> rows = SelectedTracks();
  const size_t count = project().show().melodies.size();
  // The same limits as in EnableButtons, needed again because Alt+Up and Alt+Down do not pass
  // through the buttons. If the first selected track is at the top, none of them goes up.
  if (rows.empty() || (by < 0 && rows.front() == 0) || (by > 0 && rows.back() + 1 >= count)) return;
  // Up: before the track above the first; down: before the one two below
  // the last, counted before the move.
  const size_t before = by < 0 ? rows.front() - 1 : rows.back() + 2;
  // With tracks 1 and 2 of five going down, before is 4, counted with both still in place; they
  // are then selected again as 2 and 3.
  Edit(tr("Move music").toStdString(),
       [&](ShowProject& p) { p.Move(&ShowContent::melodies, rows, before); });
  std::vector<size_t> moved;
  for (size_t r : rows) moved.push_back(by < 0 ? r - 1 : r + 1);
  SelectTracks(moved);
}

std::vector<size_t> MusicFields::SelectedTracks() const {
  // Walked from top to bottom so that the result is ascending: callers take front() and back() as
  // the first and last selected track.
  std::vector<size_t> rows;
  for (int i = 0; i < tracks_->count(); ++i)
    if (tracks_->item(i)->isSelected()) rows.push_back(size_t(i));
  return rows;
}

void MusicFields::SelectTracks(const std::vector<size_t>& rows) {
  {
    QSignalBlocker block(tracks_);
    tracks_->clearSelection();
    for (size_t r : rows)
      if (r < size_t(tracks_->count())) tracks_->item(int(r))->setSelected(true);
    // NoUpdate moves the current row without touching the selection just made; the default would
    // replace it with this one row.
    if (!rows.empty() && rows.front() < size_t(tracks_->count()))
      tracks_->setCurrentRow(int(rows.front()), QItemSelectionModel::NoUpdate);
  }
  // Called by hand, as the blocked list sent no itemSelectionChanged.
  EnableButtons();
}

void MusicFields::EnableButtons() {
  const std::vector<size_t> rows = SelectedTracks();
  const size_t count = size_t(tracks_->count());
  remove_->setEnabled(!rows.empty());
  up_->setEnabled(!rows.empty() && rows.front() > 0);
  down_->setEnabled(!rows.empty() && rows.back() + 1 < count);
}

}  // namespace saver
