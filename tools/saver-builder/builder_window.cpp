/*
 * Edits one ShowProject in a window and keeps a playing preview of it. An edit goes into project_
 * and is followed by Changed(), which refreshes menus, title, list and fields and restarts the
 * preview timer. When the timer fires, a worker thread builds preview.scr from a copy of the show
 * and reports back through a queued call; that file is played in the preview area and also serves
 * full-screen play and installing. editSerial_ and writtenSerial_ tell whether it is current. The
 * final file is made by a second worker in the same way.
 */
#include "builder_window.h"

#include "field_rows.h"
#include "item_fields.h"
#include "transition_fields.h"
#include "music_fields.h"
#include "open_screensaver.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QSpinBox>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>
#include <sstream>

#include "base/text.h"
#include "project/item_order.h"
#include "project/manifest.h"
#include "project/show_build.h"
#include "hack_install.h"
#include "show_fields.h"
#include "project/show_import.h"
#include "item_list_model.h"
#include "project/item_check_cache.h"
#include "slideshow/thumbnails.h"

namespace saver {

namespace {

// Side of a thumbnail in pixels, used for the cache and for the list's icon size alike, so that
// the two agree.
constexpr int kThumbSide = 96;
// About four hundred thumbnails at their largest.
constexpr size_t kThumbCacheBytes = 16u << 20;
constexpr int kRecentMax = 8;
// Typing a caption rewrites the preview once, not at every field left.
constexpr int kPreviewDelayMs = 600;
// How long a player may take to end after SIGTERM, and again after being killed.
constexpr int kEndPreviewMs = 2000;
using Problems = std::vector<std::pair<std::string, std::string>>;

// The files under a folder, in the order a person reads their names.
QStringList FilesUnder(const QString& folder) {
  std::vector<std::string> files;
  // Goes down into subfolders, but without following links to folders, and leaves hidden files
  // out.
  QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) files.push_back(it.next().toStdString());
  // The sort is stable, so names that compare as equal keep the order in which the folder gave
  // them.
  std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return CompareNames(a, b) < 0;
  });
  QStringList out;
  for (const std::string& f : files) out << QString::fromStdString(f);
  return out;
}

// A player run by the window; it is sent SIGTERM if the builder dies, so no
// preview outlives it.
QProcess* PlayerProcess(QObject* parent) {
  auto* process = new QProcess(parent);
  // The player's messages come out on the builder's own output and error streams.
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  // Taken before the fork: the child compares its parent with this to notice that the builder is
  // already gone.
  const pid_t builder = getpid();
  // Runs in the child between fork and exec, where little more than plain system calls is allowed.
  // The death signal is tied to the thread that starts the child, so these processes have to be
  // started from the GUI thread; started from a short-lived worker, the player would end with it.
  process->setChildProcessModifier([builder] {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != builder) _exit(1);  // the builder died before the request
  });
  return process;
}

// Ends a player and sets the caller's pointer to null, so a second call does nothing. It asks
// first and kills after kEndPreviewMs, and blocks the caller meanwhile: at worst two waits of 2000
// ms, about four seconds.
void EndProcess(QProcess*& process) {
  if (!process) return;
  if (process->state() != QProcess::NotRunning) {
    process->terminate();
    if (!process->waitForFinished(kEndPreviewMs)) {
      process->kill();
      process->waitForFinished(kEndPreviewMs);
    }
  }
  delete process;
  process = nullptr;
}

}  // namespace

// The order matters. The thumbnail decoder refers to checks_, the list model to both, and
// Changed() touches the timer, the widgets and the actions, so it comes after all of them are
// made.
BuilderWindow::BuilderWindow(std::string player, QWidget* parent)
    : QMainWindow(parent), player_(std::move(player)) {
  checks_ = std::make_unique<ItemCheckCache>();
  thumbnails_ = std::make_unique<ThumbnailCache>(
      this, kThumbSide, kThumbCacheBytes,
      [this](const std::string& f) {
        // The model is made later, in MakeWidgets(), hence the check.
        if (itemModel_) itemModel_->ThumbnailReady(f);
      },
      CheckingDecoder(*checks_));
  previewDir_ = std::make_unique<QTemporaryDir>();
  previewTimer_ = new QTimer(this);
  // Single shot, and started anew at each change: it fires once, when the edits have paused for
  // the whole interval.
  previewTimer_->setSingleShot(true);
  previewTimer_->setInterval(kPreviewDelayMs);
  connect(previewTimer_, &QTimer::timeout, this, [this] { WritePreview(); });
  MakeWidgets();
  MakeActions();
  Changed();
  resize(900, 640);
}

BuilderWindow::~BuilderWindow() {
  // A field that still has the focus ends its edit now, while the window is
  // whole: losing the focus later, as the widgets go, it would edit a
  // window half destroyed.
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
    focus->clearFocus();
  // Both flags go up before either join, so the two workers wind down at the same time. The joins
  // cannot be left out: destroying a thread that is still joinable ends the program, and the
  // workers use this window's members.
  cancelBuild_ = true;
  cancelPreview_ = true;
  if (build_.joinable()) build_.join();
  if (previewBuild_.joinable()) previewBuild_.join();
  EndPreview();
  EndProcess(playProcess_);
}

// Adds an entry to a menu and to the window as well. The menu owns the action; the object name is
// the handle by which it can be found from outside.
QAction* BuilderWindow::AddAction(QMenu* menu, const QString& text, const QKeySequence& keys,
                                  const char* name) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  if (!keys.isEmpty()) action->setShortcut(keys);
  // Shortcuts work wherever the focus is in the window.
  addAction(action);
  return action;
}

void BuilderWindow::MakeActions() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  connect(AddAction(file, tr("&New"), QKeySequence::New, "newAction"), &QAction::triggered, this,
          [this] {
            // New and the recent files ask about unsaved changes here, before the call that
            // replaces the project; OpenDialog() asks by itself.
            if (MaySetAside()) NewProject();
          });
  connect(AddAction(file, tr("&Open..."), QKeySequence::Open, "openAction"), &QAction::triggered,
          this, [this] { OpenDialog(); });
  recentMenu_ = file->addMenu(tr("Open &Recent"));
  FillRecentMenu();
  save_ = AddAction(file, tr("&Save"), QKeySequence::Save, "saveAction");
  connect(save_, &QAction::triggered, this, [this] { SaveProjectFile(); });
  connect(AddAction(file, tr("Save &As..."), QKeySequence(tr("Ctrl+Shift+S")), "saveAsAction"),
          &QAction::triggered, this, [this] { SaveProjectAs(); });
  file->addSeparator();
  make_ = AddAction(file, tr("&Make Screensaver..."), QKeySequence(tr("Ctrl+B")), "makeAction");
  connect(make_, &QAction::triggered, this, [this] { MakeScreensaver(); });
  file->addSeparator();
  connect(AddAction(file, tr("&Play Full Screen"), QKeySequence(Qt::Key_F5), "playAction"),
          &QAction::triggered, this, [this] { PlayFullScreen(); });
  connect(AddAction(file, tr("&Install as My Screensaver"), {}, "installAction"),
          &QAction::triggered, this, [this] { InstallScreensaver(); });
  file->addSeparator();
  // Quitting goes through close(), so closeEvent() gets to ask about unsaved changes.
  connect(AddAction(file, tr("&Quit"), QKeySequence::Quit, "quitAction"), &QAction::triggered,
          this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  undo_ = AddAction(edit, tr("&Undo"), QKeySequence(tr("Ctrl+Z")), "undoAction");
  // Undo and redo change the project alone; Changed() then brings the whole window in line with
  // it. The test keeps a trigger with nothing to undo from counting as a change.
  connect(undo_, &QAction::triggered, this, [this] {
    if (!project_.CanUndo()) return;
    project_.Undo();
    Changed();
  });
  redo_ = AddAction(edit, tr("&Redo"), QKeySequence(tr("Ctrl+Shift+Z")), "redoAction");
  connect(redo_, &QAction::triggered, this, [this] {
    if (!project_.CanRedo()) return;
    project_.Redo();
    Changed();
  });

  QMenu* items = menuBar()->addMenu(tr("&Items"));
  connect(AddAction(items, tr("&Add Files..."), QKeySequence(tr("Ctrl+I")), "addAction"),
          &QAction::triggered, this, [this] { AddItemsDialog(); });
  connect(AddAction(items, tr("&Remove"), QKeySequence::Delete, "removeAction"),
          &QAction::triggered, this, [this] { RemoveSelected(); });
  connect(AddAction(items, tr("Move &Up"), QKeySequence(tr("Alt+Up")), "moveUpAction"),
          &QAction::triggered, this, [this] { MoveSelected(-1); });
  connect(AddAction(items, tr("Move &Down"), QKeySequence(tr("Alt+Down")), "moveDownAction"),
          &QAction::triggered, this, [this] { MoveSelected(+1); });
  items->addSeparator();
  connect(AddAction(items, tr("Sort by &Name"), {}, "sortNameAction"), &QAction::triggered, this,
          [this] {
            project_.SortItems(ItemSort::Name);
            Changed();
          });
  connect(AddAction(items, tr("Sort by Date &Taken"), {}, "sortDateAction"), &QAction::triggered,
          this, [this] {
            project_.SortItems(ItemSort::DateTaken);
            Changed();
          });
}

void BuilderWindow::MakeWidgets() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* showForm = new QFormLayout;
  title_ = AddField(showForm, tr("&Title:"), new QLineEdit(central), "titleEdit");
  layout->addLayout(showForm);
  // editingFinished also comes when the field merely loses the focus, so an unchanged text has to
  // be dropped here, or leaving the field would count as an edit. After a real change Changed()
  // shows the text as the project holds it.
  connect(title_, &QLineEdit::editingFinished, this, [this] {
    // Package text is Latin-1.
    const std::string text = title_->text().toLatin1().toStdString();
    if (filling_ || text == project_.show().strings.title()) return;
    project_.SetString(PackageStrings::Title, text);
    Changed();
  });

  auto* split = new QSplitter(Qt::Horizontal, central);
  auto* listSide = new QWidget(split);
  auto* listLayout = new QVBoxLayout(listSide);
  listLayout->setContentsMargins(0, 0, 0, 0);
  auto* itemsLabel = new QLabel(tr("Ite&ms:"), listSide);
  items_ = new ItemListView(listSide);
  // The model keeps working on these very objects, so project_ is replaced by assignment and stays
  // the same object for the window's life.
  itemModel_ = new ItemListModel(project_, *thumbnails_, *checks_, items_);
  items_->setModel(itemModel_);
  items_->setIconSize(QSize(kThumbSide, kThumbSide));
  items_->setObjectName("itemList");
  items_->setAccessibleName(tr("Items"));
  itemsLabel->setBuddy(items_);
  listLayout->addWidget(itemsLabel);
  listLayout->addWidget(items_, 1);
  problemsLabel_ = new QLabel(tr("Files left &out:"), listSide);
  problems_ = new QListWidget(listSide);
  problems_->setObjectName("problemList");
  problems_->setAccessibleName(tr("Files left out"));
  problemsLabel_->setBuddy(problems_);
  listLayout->addWidget(problemsLabel_);
  listLayout->addWidget(problems_);
  // The target is a row counted before the move, and the moved rows end up side by side. Moving
  // rows 1 and 3 before row 5 takes two rows from above the target, so first becomes 5 - 2 = 3 and
  // rows 3 and 4 are selected afterwards.
  items_->moveSelected = [this](size_t before) {
    const std::vector<size_t> rows = SelectedRows();
    if (rows.empty()) return;
    project_.Move(&ShowContent::items, rows, before);
    Changed();
    // The moved items stay selected at their new places.
    size_t first = before;
    for (size_t r : rows)
      if (r < before) --first;
    std::vector<size_t> moved;
    for (size_t i = 0; i < rows.size(); ++i) moved.push_back(first + i);
    SelectRows(moved);
  };
  items_->dropPaths = [this](size_t at, const QStringList& paths) { AddPaths(at, paths); };
  // While listing_ is set the window itself is changing the selection or the rows; the fields are
  // then filled once at the end instead of at each signal.
  connect(items_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!listing_) FillItemFields();
  });
  itemModel_->cannotShow = [this](const std::string& file, const std::string& why) {
    AddProblem(file, why);
  };

  // Right: the selected items' fields and the show's, each on a page of its
  // own, and the preview under them.
  auto* fieldSide = new QWidget(split);
  auto* sideLayout = new QVBoxLayout(fieldSide);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  fieldTabs_ = new QTabWidget(fieldSide);
  fieldTabs_->setObjectName("fieldTabs");
  fieldTabs_->setAccessibleName(tr("Fields"));
  itemPage_ = AddFieldPage(tr("It&em"), "itemPage");
  showPage_ = AddFieldPage(tr("Sho&w"), "showPage");
  sideLayout->addWidget(fieldTabs_, 1);
  AddGroup(itemPage_, new CaptionFields(tr("Caption"), Access()));
  AddGroup(itemPage_, new ShowingFields(tr("Showing"), Access()));
  AddGroup(itemPage_, new TransitionFields(tr("Transition"), Access()));
  AddGroup(itemPage_, new SoundMaskFields(tr("Sound and Mask"), Access()));
  // In the configuration panel's order: what is made, timing, effects,
  // music, then the rest.
  std::vector<FieldGroup*> show = MakeShowGroups(Access(), showPage_->parentWidget());
  // Effects and music go in behind the first two groups. The minimum keeps the position inside the
  // list should there be fewer than two.
  const auto afterTiming = show.begin() + std::min<std::ptrdiff_t>(2, std::ssize(show));
  show.insert(afterTiming, {new ShowEffectFields(tr("Effects"), Access()),
                            new MusicFields(tr("Music"), Access())});
  for (FieldGroup* group : show) AddGroup(showPage_, group);
  preview_ = new QLabel(fieldSide);
  preview_->setObjectName("previewArea");
  preview_->setAccessibleName(tr("Preview"));
  // The player draws into this window of its own.
  preview_->setAttribute(Qt::WA_NativeWindow);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setWordWrap(true);
  preview_->setFixedSize(320, 240);
  preview_->setAutoFillBackground(true);
  QPalette dark = preview_->palette();
  dark.setColor(QPalette::Window, Qt::black);
  dark.setColor(QPalette::WindowText, Qt::white);
  preview_->setPalette(dark);
  auto* previewForm = new QFormLayout;
  previewForm->addRow(new QLabel(tr("Preview:"), fieldSide), preview_);
  sideLayout->addLayout(previewForm);
  split->addWidget(listSide);
  split->addWidget(fieldSide);
  split->setStretchFactor(0, 2);
  layout->addWidget(split, 1);

  buildResult_ = new QLabel(central);
  buildResult_->setObjectName("buildResult");
  buildResult_->setAccessibleName(tr("Result of the last build"));
  layout->addWidget(buildResult_);
  setCentralWidget(central);
}

// Makes a scrolling page and returns its layout for AddGroup(). The stretch put in here must stay
// the last entry, since it pushes the groups to the top and AddGroup() counts on it.
QVBoxLayout* BuilderWindow::AddFieldPage(const QString& title, const char* name) {
  auto* scroll = new QScrollArea(fieldTabs_);
  scroll->setObjectName(name);
  // The ampersand marks the shortcut letter and does not belong in a spoken name.
  scroll->setAccessibleName(QString(title).remove('&'));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch(1);
  scroll->setWidget(page);
  fieldTabs_->addTab(scroll, title);
  return layout;
}

// What a field group works with: the project, the rows selected at the moment of asking, and the
// call that must follow an edit. All three lead back to this window, so a group must not outlive
// it.
FieldAccess BuilderWindow::Access() {
  return {&project_, [this] { return SelectedRows(); }, [this] { Changed(); }};
}

void BuilderWindow::AddGroup(QVBoxLayout* page, FieldGroup* group) {
  // Above the page's closing stretch.
  page->insertWidget(page->count() - 1, group);
  // A list for refilling, not for ownership: the page owns the group. A group missing here would
  // keep showing old values after a change.
  groups_.push_back(group);
  group->Fill();
}

// Tells whether the present project may be dropped. Choosing Save counts as yes only if saving
// worked, so a failed write or a cancelled Save As dialog keeps the project open, as Cancel does.
bool BuilderWindow::MaySetAside() {
  if (!project_.modified()) return true;
  const auto answer = QMessageBox::question(
      this, tr("Unsaved Changes"), tr("The show has changes that are not saved. Save them?"),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Save) return SaveProjectFile();
  return answer == QMessageBox::Discard;
}

void BuilderWindow::closeEvent(QCloseEvent* event) {
  // What is still being typed counts as a change to save.
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
    focus->clearFocus();
  // A running build refuses the close before any question is asked.
  if (Building() || !MaySetAside()) {
    event->ignore();
    return;
  }
  previewTimer_->stop();
  EndPreview();
  event->accept();
}

// Gives the show's state a new number and restarts the wait. A preview written under an older
// number is out of date from here on.
void BuilderWindow::PreviewLater() {
  ++editSerial_;
  previewTimer_->start();
}

// Starts a worker that writes the show as it is now. At most one runs at a time; a call during
// that is dropped, which loses nothing because PreviewWritten() compares the numbers and starts
// again.
void BuilderWindow::WritePreview() {
  // Written again when the one being written is done.
  if (WritingPreview()) return;
  if (!previewDir_->isValid()) {
    PreviewNote(tr("No preview: no temporary folder."));
    return;
  }
  if (project_.show().items.empty()) {
    // An empty show counts as written, with no file: the numbers match, so nothing waits for a
    // preview that cannot be made.
    EndPreview();
    writtenSerial_ = editSerial_;
    previewFile_.clear();
    PreviewNote(tr("Add pictures to see the show here."));
    return;
  }
  // The number is taken together with the copy of the show, so the worker's result can be matched
  // to the state it was made from.
  const uint64_t serial = editSerial_;
  const QString file = previewDir_->filePath("preview.scr");
  cancelPreview_ = false;
  // PreviewWritten() has joined the previous thread by now; assigning over a joinable one would
  // end the program. The worker gets copies of the show and the player's path and does not read
  // project_, which may change while it runs.
  previewBuild_ = std::thread(
      [this, show = project_.show(), player = player_, file, serial]() mutable {
        QString fault;
        try {
          BuildScreensaver(show, player, file.toStdString(),
                           [this](int) { return !cancelPreview_.load(); });
        } catch (const std::exception& e) {
          fault = QString::fromStdString(e.what());
        }
        // Widgets belong to the GUI thread, so the worker only posts its result there. An empty
        // fault means the file was written.
        QMetaObject::invokeMethod(
            this, [=, this] { PreviewWritten(serial, fault); }, Qt::QueuedConnection);
      });
}

// Runs on the GUI thread when the worker is through. Say state 6 was written and an edit made it
// 7: the file is not played, and state 7 is written next, at once or when the timer fires. Pending
// requests to play or install stay set through that and are met by the first current file.
void BuilderWindow::PreviewWritten(uint64_t serial, const QString& fault) {
  if (previewBuild_.joinable()) previewBuild_.join();
  writtenSerial_ = serial;
  previewFile_ = fault.isEmpty() ? previewDir_->filePath("preview.scr") : QString();
  if (serial != editSerial_) {
    // Edits came meanwhile; their own wait may still be running.
    if (!previewTimer_->isActive()) WritePreview();
    return;
  }
  if (!fault.isEmpty()) {
    EndPreview();
    PreviewNote(tr("No preview: %1").arg(fault));
    // Dropped on a fault, or a later edit that builds again would start a full-screen show nobody
    // is waiting for any more.
    playWhenWritten_ = installWhenWritten_ = false;
    return;
  }
  StartPreview();
  if (playWhenWritten_) PlayFullScreen();
  if (installWhenWritten_) InstallScreensaver();
}

// Picks the program to start for a screensaver file and may change the arguments. Normally that is
// the file itself; with the variable set, {"/s"} becomes {file, "/s"} and the named program is
// returned.
QString BuilderWindow::PreviewProgram(const QString& file, QStringList& arguments) const {
  // A stand-in for the screensaver (given it as its first argument).
  const QString standIn = qEnvironmentVariable("SAVER_BUILDER_PREVIEW_PROGRAM");
  if (standIn.isEmpty()) return file;
  arguments.prepend(file);
  return standIn;
}

// Replaces the running preview, if there is one, by a player for the newly written file.
// previewFile_ must be current, which PreviewWritten() sees to.
void BuilderWindow::StartPreview() {
  EndPreview();
  // The player refuses /p without X11: a Wayland window is not an X window.
  if (QGuiApplication::platformName().startsWith("wayland")) {
    PreviewNote(tr("The preview needs an X11 session; use Play Full Screen (F5)."));
    return;
  }
  PreviewNote({});
  // Played as a screensaver daemon plays it into its window: the running
  // show, not the still that /p draws. Muted: every edit restarts it.
  QStringList arguments = {"-window-id", QString::number(preview_->winId()), "--mute"};
  const QString program = PreviewProgram(previewFile_, arguments);
  previewProcess_ = PlayerProcess(this);
  previewProcess_->start(program, arguments);
  // Reports the preview area on stderr as x, y, width and height in screen coordinates, when the
  // environment asks for it.
  if (qEnvironmentVariableIsSet("SAVER_BUILDER_GEOMETRY")) {
    const QPoint at = preview_->mapToGlobal(QPoint(0, 0));
    std::fprintf(stderr, "preview area %d %d %d %d\n", at.x(), at.y(), preview_->width(),
                 preview_->height());
    std::fflush(stderr);
  }
}

void BuilderWindow::EndPreview() { EndProcess(previewProcess_); }

void BuilderWindow::PreviewNote(const QString& text) { preview_->setText(text); }

// Plays the preview's file, so it needs one that matches the show. If there is none yet, the wish
// is noted in playWhenWritten_ and PreviewWritten() calls back here. Clearing the flag first makes
// one request play once.
void BuilderWindow::PlayFullScreen() {
  playWhenWritten_ = false;
  if (project_.show().items.empty()) {
    statusBar()->showMessage(tr("The show has no items to play."));
    return;
  }
  if (WritingPreview() || writtenSerial_ != editSerial_ || previewFile_.isEmpty()) {
    // Played as soon as the show's current state is written.
    playWhenWritten_ = true;
    // Stopped because the file is written now and not after the wait. If a worker is still busy,
    // WritePreview() returns at once; PreviewWritten() then finds the timer idle and writes the
    // newer state without delay.
    previewTimer_->stop();
    WritePreview();
    return;
  }
  // One full-screen player at a time: the earlier one ends before the next starts.
  EndProcess(playProcess_);
  QString file = previewFile_;
  QStringList arguments = {"/s"};
  if (project_.show().presentation) {
    // Played as a presentation only under a name that ends in .exe; a link
    // to the preview's file, so nothing is copied at every F5.
    file = previewDir_->filePath("play/" + OutputName() + ".exe");
    std::error_code error;
    // Cleared first because a hard link cannot be made over an existing name, and the preview's
    // file is new after each write. Each call sets error afresh, so what counts in the end is the
    // link or, if that fails, the copy that takes its place.
    std::filesystem::remove_all(previewDir_->filePath("play").toStdString(), error);
    std::filesystem::create_directories(previewDir_->filePath("play").toStdString(), error);
    std::filesystem::create_hard_link(previewFile_.toStdString(), file.toStdString(), error);
    if (error)
      std::filesystem::copy_file(previewFile_.toStdString(), file.toStdString(),
                                 std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      statusBar()->showMessage(tr("Cannot play: %1").arg(QString::fromStdString(error.message())));
      return;
    }
    // A presentation is started without /s; its name alone decides.
    arguments.clear();
  }
  const QString program = PreviewProgram(file, arguments);
  playProcess_ = PlayerProcess(this);
  playProcess_->start(program, arguments);
}

// The project file's name goes before the title, and "show" serves when both are empty. Just the
// last ending is cut off: trip.v2.json gives trip.v2.
QString BuilderWindow::OutputName() const {
  QString name = FromLatin1(project_.show().strings.title());
  if (!project_.file().empty())
    name = QFileInfo(QString::fromStdString(project_.file())).completeBaseName();
  return name.isEmpty() ? QString("show") : name;
}

// Like PlayFullScreen(), waits for a current file if need be and is called again by
// PreviewWritten(). It then installs a copy that bears the project's name, made in the temporary
// folder.
void BuilderWindow::InstallScreensaver() {
  installWhenWritten_ = false;
  if (project_.show().items.empty()) {
    QMessageBox::warning(this, tr("Install"), tr("The show has no items to install."));
    return;
  }
  if (WritingPreview() || writtenSerial_ != editSerial_ || previewFile_.isEmpty()) {
    installWhenWritten_ = true;
    previewTimer_->stop();
    WritePreview();
    return;
  }
  // Installed under the project's name, as a screensaver made from it would be.
  QString name = QString::fromLatin1(project_.show().strings.title());
  if (!project_.file().empty())
    name = QFileInfo(QString::fromStdString(project_.file())).completeBaseName();
  if (name.isEmpty()) name = "show";
  const QString folder = previewDir_->filePath("install");
  std::ostringstream out;
  try {
    // The folder is emptied first: this copy_file() throws when the target exists, so a second
    // install under the same name would fail.
    std::filesystem::remove_all(folder.toStdString());
    std::filesystem::create_directories(folder.toStdString());
    const std::string copy = (folder + "/" + name + ".scr").toStdString();
    std::filesystem::copy_file(previewFile_.toStdString(), copy);
    const char* home = std::getenv("HOME");
    // A missing HOME is passed on as an empty text, since a string cannot be made from null. What
    // the installer writes to out is shown to the user below; an exception is shown instead of it.
    InstallUser(copy, InstallPlaces{home ? home : "", "", player_, false}, out);
  } catch (const std::exception& e) {
    QMessageBox::warning(this, tr("Install"), QString::fromStdString(e.what()));
    return;
  }
  QMessageBox::information(this, tr("Install"), QString::fromStdString(out.str()));
}

// Does not ask about unsaved changes; the caller must have done so through MaySetAside().
void BuilderWindow::NewProject() {
  project_ = ShowProject();
  problems_->clear();
  Changed();
}

// Replaces the project by the one in a file, again after the caller has asked. False means that
// nothing was replaced, either because the user backed out or because of an error: project_ is
// assigned only once Open() has returned. An error leaves a message in the status bar, backing out
// leaves it empty, and OpenDialog() tells the two apart by that.
bool BuilderWindow::OpenFile(const QString& file) {
  try {
    const std::optional<QString> chosen = ChooseWhatToOpen(this, file);
    if (!chosen) {
      // The user's own choice: nothing to report.
      statusBar()->clearMessage();
      return false;
    }
    project_ = ShowProject::Open(chosen->toStdString());
  } catch (const std::exception& e) {
    statusBar()->showMessage(tr("Cannot open %1: %2").arg(file, QString::fromStdString(e.what())));
    return false;
  }
  Problems problems;
  // Files that cannot be read do not stop the opening; they are listed and the project is shown
  // all the same.
  for (const FileProblem& p : UnreadableShowFiles(project_.show()))
    problems.emplace_back(p.file, p.reason);
  ShowProblems(tr("Files of the project that cannot be read:"), problems);
  const QString opened = QString::fromStdString(project_.file());
  // A screensaver's new project is not on disk until it is saved.
  if (QFileInfo(opened).isFile())
    RememberRecent(opened);
  else
    statusBar()->showMessage(tr("Read into the new project %1; save it to keep it.").arg(opened));
  Changed();
  return true;
}

void BuilderWindow::OpenDialog() {
  if (!MaySetAside()) return;
  QFileDialog dialog(this, tr("Open Project or Screensaver"));
  dialog.setObjectName("openDialog");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({tr("Projects and screensavers (*.json *.scr *.exe *)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  if (!OpenFile(dialog.selectedFiles().front()) && !statusBar()->currentMessage().isEmpty())
    QMessageBox::warning(this, tr("Open"), statusBar()->currentMessage());
}

// Returns whether the project is on disk now, which MaySetAside() takes as leave to drop it. A
// project that has no file yet goes through the dialog.
bool BuilderWindow::SaveProjectFile() {
  if (project_.file().empty()) return SaveProjectAs();
  try {
    project_.Save();
  } catch (const std::exception& e) {
    QMessageBox::warning(this, tr("Save"), QString::fromStdString(e.what()));
    return false;
  }
  RememberRecent(QString::fromStdString(project_.file()));
  // Brings the title up to date, whose star follows modified().
  Changed();
  return true;
}

bool BuilderWindow::SaveProjectAs() {
  QFileDialog dialog(this, tr("Save Project As"));
  dialog.setObjectName("saveDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("json");
  dialog.setNameFilters({tr("Projects (*.json)")});
  // A cancelled dialog counts as not saved, so a close or a new project that waited for it is
  // called off too.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  try {
    project_.SaveAs(dialog.selectedFiles().front().toStdString());
  } catch (const std::exception& e) {
    QMessageBox::warning(this, tr("Save"), QString::fromStdString(e.what()));
    return false;
  }
  RememberRecent(QString::fromStdString(project_.file()));
  Changed();
  return true;
}

// Puts a file at the head of the stored list without doubling it: with a, b, c stored, opening c
// gives c, a, b. Beyond kRecentMax the oldest drop out.
void BuilderWindow::RememberRecent(const QString& file) {
  QSettings settings;
  QStringList recent = settings.value("recentFiles").toStringList();
  recent.removeAll(file);
  recent.prepend(file);
  while (recent.size() > kRecentMax) recent.removeLast();
  settings.setValue("recentFiles", recent);
  FillRecentMenu();
}

// Builds the submenu anew from the stored settings, so it must be called after each change to
// them. Every entry holds its own copy of the path.
void BuilderWindow::FillRecentMenu() {
  recentMenu_->clear();
  const QStringList recent = QSettings().value("recentFiles").toStringList();
  for (const QString& file : recent) {
    connect(recentMenu_->addAction(file), &QAction::triggered, this, [this, file] {
      if (MaySetAside()) OpenFile(file);
    });
  }
  recentMenu_->setEnabled(!recent.isEmpty());
}

void BuilderWindow::AddItemsDialog() {
  QFileDialog dialog(this, tr("Add Items"));
  dialog.setObjectName("addDialog");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters({tr("Pictures, animations, videos, Flash movies (*)")});
  if (dialog.exec() != QDialog::Accepted) return;
  const std::vector<size_t> rows = SelectedRows();
  // After the selection, else at the end.
  const size_t at = rows.empty() ? project_.show().items.size() : rows.back() + 1;
  AddPaths(at, dialog.selectedFiles());
}

// Adds files and whole folders at a row, for the dialog and for files dropped on the list alike. A
// folder is replaced by the files under it, in name order, and single files are made absolute so
// that they do not depend on the current folder.
void BuilderWindow::AddPaths(size_t at, const QStringList& paths) {
  std::vector<std::string> files;
  for (const QString& path : paths) {
    if (QFileInfo(path).isDir()) {
      for (const QString& f : FilesUnder(path)) files.push_back(f.toStdString());
    } else {
      files.push_back(QFileInfo(path).absoluteFilePath().toStdString());
    }
  }
  if (files.empty()) return;
  // The number added is the growth of the list, so refused files do not count.
  const size_t before = project_.show().items.size();
  const std::vector<RefusedFile> refused = project_.AddItemFiles(at, files);
  Problems problems;
  for (const RefusedFile& r : refused) problems.emplace_back(r.file, r.reason);
  Changed();
  // Comes after Changed() and replaces the whole problem list with the files refused this time.
  ShowProblems(tr("Files the player cannot show:"), problems);
  statusBar()->showMessage(tr("%n item(s) added", "", int(project_.show().items.size() - before)));
}

void BuilderWindow::RemoveSelected() {
  const std::vector<size_t> rows = SelectedRows();
  if (rows.empty()) return;
  project_.Remove(&ShowContent::items, rows);
  Changed();
  const size_t count = project_.show().items.size();
  // The selection goes to the row that took the first removed one's place, or to the new last row.
  // Removing rows 3 and 4 of five leaves three, and min(3, 2) selects row 2. An emptied list
  // selects nothing.
  if (count > 0) SelectRows({std::min(rows.front(), count - 1)});
}

// Moves the selection one row up or down, with by negative for up. At the edge of the list it does
// nothing, not even an undo step.
void BuilderWindow::MoveSelected(int by) {
  const std::vector<size_t> rows = SelectedRows();
  if (rows.empty()) return;
  const size_t count = project_.show().items.size();
  if (by < 0 && rows.front() == 0) return;
  if (by > 0 && rows.back() + 1 >= count) return;
  // Up: before the row above the first; down: before the row two below the
  // last, counted before the move.
  const size_t before = by < 0 ? rows.front() - 1 : rows.back() + 2;
  project_.Move(&ShowContent::items, rows, before);
  Changed();
  std::vector<size_t> moved;
  for (size_t r : rows) moved.push_back(by < 0 ? r - 1 : r + 1);
  SelectRows(moved);
}

// Asks for a file name and makes the final file on a worker thread; BuildDone() finishes the job
// on the GUI thread. Another build cannot start until then.
void BuilderWindow::MakeScreensaver() {
  if (Building()) return;
  QString suggested = QString::fromLatin1(project_.show().strings.title());
  if (!project_.file().empty())
    suggested = QFileInfo(QString::fromStdString(project_.file())).completeBaseName();
  if (suggested.isEmpty()) suggested = "show";
  // The player plays a copy named *.exe as a presentation.
  const bool presentation = project_.show().presentation;
  const QString suffix = presentation ? "exe" : "scr";
  QFileDialog dialog(this, presentation ? tr("Make Presentation") : tr("Make Screensaver"));
  dialog.setObjectName("makeDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(suffix);
  const QStringList filters = {tr("Screensavers (*.scr)"), tr("Presentations (*.exe)")};
  // The filter that comes first is the one the dialog starts with, so it has to match the suffix.
  dialog.setNameFilters(presentation ? QStringList{filters[1], filters[0]} : filters);
  if (!project_.file().empty())
    dialog.setDirectory(QFileInfo(QString::fromStdString(project_.file())).absolutePath());
  dialog.selectFile(suggested + "." + suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString output = dialog.selectedFiles().front();

  cancelBuild_ = false;
  progress_ = new QProgressDialog(tr("Making %1...").arg(QFileInfo(output).fileName()),
                                  tr("Cancel"), 0, 100, this);
  progress_->setObjectName("buildProgress");
  progress_->setWindowModality(Qt::WindowModal);
  // Without these two the dialog would close or reset itself at 100 percent, before the worker has
  // reported its result. BuildDone() removes it.
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  progress_->setMinimumDuration(0);
  progress_->setValue(0);
  // Cancelling just raises the flag; the worker sees it at its next progress report or after
  // checking the files.
  connect(progress_, &QProgressDialog::canceled, this, [this] { cancelBuild_ = true; });
  make_->setEnabled(false);
  buildResult_->clear();

  // The worker has its own copy of the show: the window stays editable.
  build_ = std::thread([this, show = project_.show(), player = player_, output] {
    uint64_t size = 0;
    QString fault;
    bool cancelled = false;
    Problems problems;
    // Every file is checked before anything is written.
    // Pictures decoded since they last changed are only opened.
    for (const FileProblem& p : ShowFileProblems(show, checks_.get()))
      problems.emplace_back(p.file, p.reason);
    if (problems.empty() && !cancelBuild_) {
      try {
        size = BuildScreensaver(show, player, output.toStdString(), [this](int percent) {
          // Posted to the GUI thread, as the worker must not touch the dialog. The pointer is
          // tested when the call runs, by which time BuildDone() may have cleared it. The return
          // value tells the build whether to go on.
          QMetaObject::invokeMethod(
              this,
              [this, percent] {
                if (progress_) progress_->setValue(percent);
              },
              Qt::QueuedConnection);
          return !cancelBuild_.load();
        });
      } catch (const BuildCancelled&) {
        // Caught ahead of the general case, so that a cancelled build is not reported as a fault.
        cancelled = true;
      } catch (const std::exception& e) {
        fault = QString::fromStdString(e.what());
      }
    } else if (cancelBuild_) {
      cancelled = true;
    }
    QMetaObject::invokeMethod(
        this, [=, this] { BuildDone(size, output, fault, cancelled, problems); },
        Qt::QueuedConnection);
  });
}

// Clears up after the worker and reports one outcome. Files with problems come first, even if the
// build was cancelled as well, then cancelling, then a fault; with none of these the file was
// made.
void BuilderWindow::BuildDone(uint64_t size, const QString& output, const QString& fault,
                              bool cancelled, const Problems& problems) {
  if (build_.joinable()) build_.join();
  if (progress_) {
    // This can run inside the dialog's own setValue(), which handles events while the dialog is
    // modal. A plain delete would take the dialog away beneath that call.
    progress_->deleteLater();
    progress_ = nullptr;
  }
  make_->setEnabled(true);
  QString result;
  if (!problems.empty()) {
    ShowProblems(tr("Nothing was written; these files cannot go into the screensaver:"),
                 problems);
    result = tr("Not made: %n file(s) cannot go into it.", "", int(problems.size()));
  } else if (cancelled) {
    result = tr("Cancelled; nothing was written.");
  } else if (!fault.isEmpty()) {
    result = tr("Not made: %1").arg(fault);
  } else {
    result = tr("Made %1 (%2).").arg(output, QLocale().formattedDataSize(qint64(size)));
  }
  buildResult_->setText(result);
  statusBar()->showMessage(result);
}

// Replaces the list, where AddProblem() adds to it. A row shows the bare file name; the full path
// is kept in its data, by which AddProblem() recognises a file already listed.
void BuilderWindow::ShowProblems(const QString& heading, const Problems& problems) {
  problems_->clear();
  problemsLabel_->setText(problems.empty() ? tr("Files left &out:") : heading);
  for (const auto& [file, reason] : problems) {
    auto* row = new QListWidgetItem(
        tr("%1 %2").arg(QFileInfo(QString::fromStdString(file)).fileName(),
                        QString::fromStdString(reason)),
        problems_);
    row->setToolTip(QString::fromStdString(file));
    row->setData(Qt::UserRole, QString::fromStdString(file));
  }
}

// Must follow every change to project_, as the window shows nothing that is not refreshed from
// here. It also gives the show a new number, so each call leads to a new preview.
void BuilderWindow::Changed() {
  undo_->setEnabled(project_.CanUndo());
  undo_->setText(project_.CanUndo()
                     ? tr("&Undo %1").arg(QString::fromStdString(project_.UndoText()))
                     : tr("&Undo"));
  redo_->setEnabled(project_.CanRedo());
  redo_->setText(project_.CanRedo()
                     ? tr("&Redo %1").arg(QString::fromStdString(project_.RedoText()))
                     : tr("&Redo"));
  make_->setText(project_.show().presentation ? tr("&Make Presentation...")
                                              : tr("&Make Screensaver..."));
  const QString name = project_.file().empty()
                           ? tr("Untitled")
                           : QFileInfo(QString::fromStdString(project_.file())).fileName();
  setWindowTitle(tr("%1%2 - Screensaver Builder").arg(name, project_.modified() ? "*" : ""));
  PreviewLater();
  // Keeps the title's own handler from taking this refill for an edit.
  filling_ = true;
  const QString title = QString::fromLatin1(project_.show().strings.title());
  // A focused field that already has the right text is left alone, because setText() would move
  // the cursor to the end under the user's hands.
  if (!title_->hasFocus() || title_->text() != title) title_->setText(title);
  filling_ = false;
  // Fills the fields too, the groups' among them.
  FillItemList();
}

void BuilderWindow::FillItemList() {
  // The files selected, for when the list must be rebuilt whole; otherwise
  // the selection follows its rows.
  std::vector<std::string> selected;
  for (const QModelIndex& row : items_->selectionModel()->selectedRows())
    selected.push_back(row.data(Qt::UserRole).toString().toStdString());
  listing_ = true;
  // True means that the rows were rebuilt as a whole and the selection went with them; it is then
  // restored by file name.
  const bool reset = itemModel_->Sync();
  listing_ = false;
  if (reset && !selected.empty()) {
    std::set<std::string> wanted(selected.begin(), selected.end());
    std::vector<size_t> again;
    const auto& items = project_.show().items;
    // Erasing makes each name match once: if a, b, a are listed and a was selected, just row 0 is
    // selected again.
    for (size_t i = 0; i < items.size(); ++i)
      if (wanted.erase(items[i].file)) again.push_back(i);
    SelectRows(again);
    // SelectRows() has filled the fields already.
    return;
  }
  FillItemFields();
}

void BuilderWindow::FillItemFields() {
  // Fills the show's groups along with the items', since both pages are in groups_.
  for (FieldGroup* group : groups_) group->Fill();
}

std::vector<size_t> BuilderWindow::SelectedRows() const {
  std::vector<size_t> rows;
  for (const QModelIndex& index : items_->selectionModel()->selectedRows())
    rows.push_back(size_t(index.row()));
  // The selection model promises no order, while the callers take front() as the topmost row and
  // back() as the lowest.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Makes these rows the whole selection; an empty list clears it. The rows must be in ascending
// order, because neighbours are joined into ranges: 2, 3, 4, 7 becomes 2 to 4 and 7. Rows past the
// end are passed over.
void BuilderWindow::SelectRows(const std::vector<size_t>& rows) {
  const size_t count = size_t(itemModel_->rowCount());
  QItemSelection selection;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] >= count) continue;
    // Runs of rows as one range each.
    size_t end = i;
    while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1 && rows[end + 1] < count) ++end;
    selection.select(itemModel_->index(int(rows[i])), itemModel_->index(int(rows[end])));
    // Continues behind the run that was just added.
    i = end;
  }
  listing_ = true;
  // With listing_ set the change signal does not fill the fields; that is done once, below, when
  // selection and current row are both in place.
  items_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // The current row moves to the first selected one with NoUpdate, which leaves the selection
  // itself as it is.
  if (!rows.empty() && rows.front() < count)
    items_->selectionModel()->setCurrentIndex(itemModel_->index(int(rows.front())),
                                              QItemSelectionModel::NoUpdate);
  listing_ = false;
  FillItemFields();
}

// Adds one file the list model could not show. A path that is already listed is skipped, so
// repeated reports leave one row, with the reason given first.
void BuilderWindow::AddProblem(const std::string& file, const std::string& reason) {
  const QString path = QString::fromStdString(file);
  for (int i = 0; i < problems_->count(); ++i)
    if (problems_->item(i)->data(Qt::UserRole).toString() == path) return;
  problemsLabel_->setText(tr("Files the player cannot show:"));
  auto* row = new QListWidgetItem(
      tr("%1 %2").arg(QFileInfo(path).fileName(), QString::fromStdString(reason)), problems_);
  row->setToolTip(path);
  row->setData(Qt::UserRole, path);
}

}  // namespace saver
