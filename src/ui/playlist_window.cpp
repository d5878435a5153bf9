/*
 * Runs the playlist editor: a list of file paths, buttons that change it, and a player for trying
 * out one entry. The list widget itself is the data: SetLines fills it, the button handlers edit
 * it and Lines reads it back. Whatever changes the number of rows ends in UpdatePlaylistButtons,
 * which keeps a row selected and the buttons in step with the list. Play, Stop and the destructor
 * share one player, which is null when no factory was given.
 */
#include "ui/playlist_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "platform/media_player.h"
#include "platform/platform.h"
#include "ui/program_icon.h"
#include "ui/ui_text.h"

namespace saver {
namespace {

constexpr int kLineHeight = 16;

QPushButton* MakeButton(QWidget* parent, const char* name, QRect place) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setGeometry(place);
  return b;
}

}  // namespace

// Walks the parts in pairs of text and patterns; a last text without patterns is dropped. For
// example "MP3 Files (*.mp3)|*.mp3" becomes "MP3 Files (*.mp3) (*.mp3)", and in a longer pattern
// list each semicolon turns into a space. The last bracket is what the file dialog parses.
QStringList DialogNameFilters(const QString& classicFilter) {
  const QStringList parts = classicFilter.split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << parts[i] + " (" + patterns + ")";
  }
  return filters;
}

// The media factory is used only here, to make the player, and is not kept. FormCreate comes last
// because it captions widgets that must already exist.
TPlaylistWindow::TPlaylistWindow(std::shared_ptr<MessageBoxes> messages,
                                 const std::shared_ptr<MediaPlayerFactory>& media, QWidget* parent)
    : QDialog(parent), MPlay(media ? media->Create() : nullptr), messages_(std::move(messages)) {
  setObjectName("PlaylistWindow");
  setFont(DialogFont());
  setFixedSize(486, 320);
  lbMelodies = new QListWidget(this);
  lbMelodies->setObjectName("lbMelodies");
  lbMelodies->setGeometry(16, 16, 353, 289);
  lbMelodies->setUniformItemSizes(true);
  btnMelodyAdd = MakeButton(this, "btnMelodyAdd", {384, 16, 89, 25});
  btnMelodyDelete = MakeButton(this, "btnMelodyDelete", {384, 48, 89, 25});
  btnMelodyDelAll = MakeButton(this, "btnMelodyDelAll", {384, 80, 89, 25});
  btnMelodyUp = MakeButton(this, "btnMelodyUp", {384, 112, 41, 25});
  btnMelodyUp->setIcon(GlyphIcon(Glyph::Up));
  btnMelodyDown = MakeButton(this, "btnMelodyDown", {432, 112, 41, 25});
  btnMelodyDown->setIcon(GlyphIcon(Glyph::Down));
  lblSoundPreview = new QLabel(this);
  lblSoundPreview->setObjectName("lblSoundPreview");
  lblSoundPreview->move(392, 184);
  btnPlay = MakeButton(this, "btnPlay", {384, 208, 41, 25});
  btnPlay->setIcon(GlyphIcon(Glyph::Play));
  btnStop = MakeButton(this, "btnStop", {432, 208, 41, 25});
  btnStop->setIcon(GlyphIcon(Glyph::Stop));
  btnClose = MakeButton(this, "btnClose", {384, 280, 89, 25});
  // The list starts empty, so only Add and Close can be used until UpdatePlaylistButtons finds a
  // row.
  for (QPushButton* b :
       {btnMelodyDelete, btnMelodyDelAll, btnMelodyUp, btnMelodyDown, btnPlay, btnStop})
    b->setEnabled(false);
  connect(btnMelodyAdd, &QPushButton::clicked, this, [this] { btnMelodyAddClick(); });
  connect(btnMelodyDelete, &QPushButton::clicked, this, [this] { btnMelodyDeleteClick(); });
  connect(btnMelodyDelAll, &QPushButton::clicked, this, [this] { btnMelodyDelAllClick(); });
  connect(btnMelodyUp, &QPushButton::clicked, this, [this] { btnMelodyUpClick(); });
  connect(btnMelodyDown, &QPushButton::clicked, this, [this] { btnMelodyDownClick(); });
  connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlayClick(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

  OpenMelodyDlg = new QFileDialog(this);
  OpenMelodyDlg->setObjectName("OpenMelodyDlg");
  OpenMelodyDlg->setFileMode(QFileDialog::ExistingFiles);
  OpenMelodyDlg->setAcceptMode(QFileDialog::AcceptOpen);
  OpenMelodyDlg->setOption(QFileDialog::HideNameFilterDetails);
  OpenMelodyDlg->setNameFilters(DialogNameFilters(kMelodyFilter));
  OpenMelodyDlg->setSizeGripEnabled(true);
  RunOpenDialog = [](QFileDialog& d) {
    return d.exec() == QDialog::Accepted ? d.selectedFiles() : QStringList();
  };
  FormCreate();
}

// Closing the window leaves a test sound playing, so the destructor is where it ends at the
// latest.
TPlaylistWindow::~TPlaylistWindow() {
  if (MPlay) MPlay->Close();
}

void TPlaylistWindow::FormCreate() {
  setWindowTitle(Tr("My Playlist"));
  btnMelodyAdd->setText(Tr("Add"));
  btnMelodyDelete->setText(Tr("Remove"));
  btnMelodyDelAll->setText(Tr("Remove All"));
  lblSoundPreview->setText(Tr("Sound Preview"));
  lblSoundPreview->adjustSize();
  btnClose->setText(Tr("Close"));
  // Centres the window in the area left free by task bars and docks. Without a primary screen it
  // stays where it is.
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TPlaylistWindow::AddLine(const QString& path) {
  auto* item = new QListWidgetItem(path, lbMelodies);
  // Fixes the row height at 16 pixels, whatever the font would ask for.
  item->setSizeHint(QSize(0, kLineHeight));
}

void TPlaylistWindow::SetLines(const std::vector<std::string>& lines) {
  lbMelodies->clear();
  for (const std::string& l : lines) AddLine(QString::fromStdString(l));
  UpdatePlaylistButtons();
}

std::vector<std::string> TPlaylistWindow::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < lbMelodies->count(); ++i)
    lines.push_back(lbMelodies->item(i)->text().toStdString());
  return lines;
}

// Keeps the rule that a filled list has a current row: the first is chosen if there is none, and
// an existing choice stays. Call it after rows are added or removed.
void TPlaylistWindow::UpdatePlaylistButtons() {
  const bool any = lbMelodies->count() > 0;
  if (any && lbMelodies->currentRow() < 0) lbMelodies->setCurrentRow(0);
  for (QPushButton* b :
       {btnMelodyDelete, btnMelodyDelAll, btnMelodyUp, btnMelodyDown, btnPlay, btnStop})
    b->setEnabled(any);
}

void TPlaylistWindow::btnMelodyAddClick() {
  const QStringList files = RunOpenDialog(*OpenMelodyDlg);
  if (!files.isEmpty()) {
    for (const QString& f : files) AddLine(f);
    // The next opening starts in the folder of the first chosen file; cancelling leaves the folder
    // as it was.
    OpenMelodyDlg->setDirectory(QFileInfo(files.front()).absolutePath());
  }
  UpdatePlaylistButtons();
}

void TPlaylistWindow::btnMelodyDeleteClick() {
  const int row = lbMelodies->currentRow();
  if (row >= 0) {
    // takeItem hands the item over to the caller, so it has to be deleted here. The selection then
    // goes to the row that moved up, or to the new last one: removing row 4 of five leaves four,
    // and min(4, 3) selects row 3.
    delete lbMelodies->takeItem(row);
    if (lbMelodies->count() > 0) lbMelodies->setCurrentRow(std::min(row, lbMelodies->count() - 1));
  }
  UpdatePlaylistButtons();
}

void TPlaylistWindow::btnMelodyDelAllClick() {
  lbMelodies->clear();
  UpdatePlaylistButtons();
}

void TPlaylistWindow::btnMelodyUpClick() {
  const int row = lbMelodies->currentRow();
  if (row <= 0) return;
  // The item is taken out before insertItem runs, so the index counts in the shortened list. The
  // selection is set again afterwards so that repeated clicks keep moving the same entry.
  lbMelodies->insertItem(row - 1, lbMelodies->takeItem(row));
  lbMelodies->setCurrentRow(row - 1);
}

void TPlaylistWindow::btnMelodyDownClick() {
  const int row = lbMelodies->currentRow();
  if (row < 0 || row >= lbMelodies->count() - 1) return;
  // With three rows and row 1 selected, two remain after the take, and inserting at 2 puts the
  // item at the end.
  lbMelodies->insertItem(row + 1, lbMelodies->takeItem(row));
  lbMelodies->setCurrentRow(row + 1);
}

void TPlaylistWindow::btnPlayClick() {
  const int row = lbMelodies->currentRow();
  if (row < 0) return;
  const QString path = lbMelodies->item(row)->text();
  // Checked before the player is, so a missing file is reported even when there is no player. A
  // folder fails this test too.
  if (!QFileInfo(path).isFile()) {
    messages_->Show(this, QApplication::applicationName(), "Specified file does not exist.",
                    MessageBoxes::Icon::Error);
    return;
  }
  if (!MPlay) return;
  // Ends the previous sound before the player is given another file.
  MPlay->Close();
  MPlay->FileName = path.toStdString();
  MPlay->Notify = false;
  // The file loads after Open has returned; a file that fails then says so.
  const auto refused = [this] {
    messages_->Show(this, QApplication::applicationName(), "The file could not be played.",
                    MessageBoxes::Icon::Error);
  };
  MPlay->OnOpen = [refused](bool ok) {
    if (!ok) refused();
  };
  // Failure can show in two ways: at once through these return values, or later through OnOpen.
  // Play is not tried when Open returns false.
  if (!MPlay->Open() || !MPlay->Play()) refused();
}

void TPlaylistWindow::btnStopClick() {
  if (MPlay) MPlay->Close();
}

void TPlaylistWindow::btnCloseClick() { close(); }

}  // namespace saver
