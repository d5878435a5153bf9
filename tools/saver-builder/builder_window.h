// The builder's window: the show being authored as a list of items with
// their thumbnails, the selected items' fields, the show's title, and the
// menus that open, save, edit and build it. Everything that is not window
// code (the edits and their undo, the build, the thumbnails) lies in the
// rooms below.
#pragma once

#include <QMainWindow>
#include <QString>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "field_group.h"
#include "project/show_project.h"

class QAction;
class QLabel;
class QProcess;
class QTemporaryDir;
class QTimer;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressDialog;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace saver {

class ThumbnailCache;
class ItemCheckCache;
class ItemListModel;
class ItemListView;

class BuilderWindow : public QMainWindow {
 public:
  // `player` is the program a screensaver is made from.
  explicit BuilderWindow(std::string player, QWidget* parent = nullptr);
  ~BuilderWindow() override;

  // Opens a project or a screensaver; false when it cannot be read (the
  // reason shown) or the user chose not to (a screensaver whose project's
  // place is taken). Asks nothing about unsaved changes: the caller did.
  bool OpenFile(const QString& file);

  // Adds files and folders (their files recursively, in name order) as
  // items before `at`; what the player cannot show is listed with why.
  void AddPaths(size_t at, const QStringList& paths);

  const ShowProject& project() const { return project_; }
  // What is known of the items' files: their thumbnails' decodes fill it.
  ItemCheckCache& checks() { return *checks_; }
  // Whether a screensaver is being made.
  bool Building() const { return build_.joinable(); }
  // Whether the preview's screensaver is being rewritten.
  bool WritingPreview() const { return previewBuild_.joinable(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void MakeActions();
  void MakeWidgets();
  QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& keys, const char* name);
  // A scrolling page of the field tabs; groups go into its layout.
  QVBoxLayout* AddFieldPage(const QString& title, const char* name);
  // A group of fields on the item or show page, filled whenever the project
  // or the selection changes.
  void AddGroup(QVBoxLayout* page, FieldGroup* group);
  FieldAccess Access();

  // True when there are no unsaved changes, or the user chose to save
  // them (and they were) or drop them.
  bool MaySetAside();
  void NewProject();
  void OpenDialog();
  bool SaveProjectFile();
  bool SaveProjectAs();
  void AddItemsDialog();
  void RemoveSelected();
  void MoveSelected(int by);
  void MakeScreensaver();
  void BuildDone(uint64_t size, const QString& output, const QString& fault, bool cancelled,
                 const std::vector<std::pair<std::string, std::string>>& problems);

  // The preview: the show rewritten to a temporary screensaver a moment
  // after the last edit, off the window's thread, then played by the player
  // into the preview area.
  void PreviewLater();
  void WritePreview();
  void PreviewWritten(uint64_t serial, const QString& fault);
  void StartPreview();
  void EndPreview();
  void PreviewNote(const QString& text);
  void PlayFullScreen();
  void InstallScreensaver();
  // The program that plays `file`, the preview's screensaver or a copy of
  // it, and its arguments.
  QString PreviewProgram(const QString& file, QStringList& arguments) const;
  // The name a presentation is played under: the project's, as Make and
  // Install name their files.
  QString OutputName() const;

  void RememberRecent(const QString& file);
  void FillRecentMenu();

  // The window shows the project again after any change to it.
  void Changed();
  void FillItemList();
  void FillItemFields();
  std::vector<size_t> SelectedRows() const;
  void SelectRows(const std::vector<size_t>& rows);
  void ShowProblems(const QString& heading,
                    const std::vector<std::pair<std::string, std::string>>& problems);
  // Adds one to the problems listed, unless it is there.
  void AddProblem(const std::string& file, const std::string& reason);

  std::string player_;
  ShowProject project_;
  // Before the thumbnails: their decodes write into it until they end.
  std::unique_ptr<ItemCheckCache> checks_;
  std::unique_ptr<ThumbnailCache> thumbnails_;

  ItemListView* items_ = nullptr;
  ItemListModel* itemModel_ = nullptr;
  QListWidget* problems_ = nullptr;
  QLabel* problemsLabel_ = nullptr;
  QLineEdit* title_ = nullptr;
  QLabel* buildResult_ = nullptr;
  QTabWidget* fieldTabs_ = nullptr;
  QVBoxLayout* itemPage_ = nullptr;
  QVBoxLayout* showPage_ = nullptr;
  std::vector<FieldGroup*> groups_;
  QMenu* recentMenu_ = nullptr;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  QAction* save_ = nullptr;
  QAction* make_ = nullptr;
  // While the window itself fills the fields, their edits are not the user's.
  bool filling_ = false;
  // While the list follows the project or the window selects rows, the
  // fields wait to be filled once at the end.
  bool listing_ = false;

  std::thread build_;
  std::atomic<bool> cancelBuild_{false};
  QProgressDialog* progress_ = nullptr;

  std::unique_ptr<QTemporaryDir> previewDir_;
  QString previewFile_;
  QLabel* preview_ = nullptr;
  QTimer* previewTimer_ = nullptr;
  QProcess* previewProcess_ = nullptr;
  QProcess* playProcess_ = nullptr;
  std::thread previewBuild_;
  std::atomic<bool> cancelPreview_{false};
  // Counts the edits; the preview's file is current when the last one
  // written is the last edit.
  uint64_t editSerial_ = 0;
  uint64_t writtenSerial_ = 0;
  // Play full screen or install once the file is current.
  bool playWhenWritten_ = false;
  bool installWhenWritten_ = false;
};

}  // namespace saver
