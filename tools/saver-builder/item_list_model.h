// The builder's item list: a model over the project's items and the view
// that shows it. The model follows the project by the change (rows inserted,
// removed or moved, or a reset for a big rearrangement), so the view keeps
// its selection and asks for thumbnails only for the rows it paints. While
// nothing is asked, the rest are decoded in the background, which is also
// their check: a picture that does not decode is marked with why.
#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "project/show_project.h"
#include "slideshow/thumbnails.h"

class QMimeData;

namespace saver {

class ItemCheckCache;

// A thumbnail decode that is also the file's check: the result is kept in
// `checks` under the file's size and time, so a build need not decode it again.
ThumbnailCache::Decoder CheckingDecoder(ItemCheckCache& checks);

class ItemListModel : public QAbstractListModel {
 public:
  ItemListModel(const ShowProject& project, ThumbnailCache& thumbnails, ItemCheckCache& checks,
                QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

  // Shows the project's items as they are now. True when that took a
  // reset: the view's selection is then gone.
  bool Sync();
  // The thumbnail cache's answer for `file` (on the window's thread).
  void ThumbnailReady(const std::string& file);

  // While a row is painted, its decoration asks for its thumbnail; at other
  // times (a view measuring rows) only what is kept is given.
  void Painting(bool painting) const { painting_ = painting; }

  // Told of each file that a decode found the player cannot show.
  std::function<void(const std::string& file, const std::string& why)> cannotShow;

 private:
  bool InsertRuns(const std::vector<ShowItem>& now);
  bool RemoveRuns(const std::vector<ShowItem>& now);
  // True also when `now` is no permutation of the rows (items changed in
  // place: Sync shows them as changed rows).
  bool MoveRuns(const std::vector<ShowItem>& now);
  // Queues the next files nothing has decoded yet, a few at a time and only
  // while no row on screen waits for its thumbnail.
  void CheckAhead();

  const ShowProject& project_;
  ThumbnailCache& thumbnails_;
  ItemCheckCache& checks_;
  // The items as the view knows them.
  std::vector<ShowItem> rows_;
  size_t checkFrom_ = 0;
  mutable bool painting_ = false;
  bool checkQueued_ = false;
};

// The list's view: dragging reorders the show's items, and files or folders
// dropped from a file manager are added where they fall. The view never
// moves rows itself: the window edits the project and the model follows.
class ItemListView : public QListView {
 public:
  std::function<void(size_t before)> moveSelected;
  std::function<void(size_t at, const QStringList& paths)> dropPaths;

  explicit ItemListView(QWidget* parent);
  // Paints the rows of an ItemListModel through a delegate that lets the
  // model ask for their thumbnails.
  void setModel(QAbstractItemModel* model) override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace saver
