#include "item_list_model.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "base/text.h"
#include "project/item_check.h"
#include "project/item_check_cache.h"

namespace saver {

namespace {

// Beyond this many runs of rows a change is shown by a reset: a sort or the
// undo of one would otherwise be hundreds of moves.
constexpr size_t kMaxRuns = 64;
// Background decodes in flight at most: the pool's threads, so a row that
// comes on screen waits for no more than these.
constexpr size_t kCheckAhead = 2;

QPixmap Blank(int side) {
  QPixmap blank(side, side);
  blank.fill(QColor(0xd8, 0xd8, 0xd8));
  return blank;
}

QIcon Placeholder(int side) { return QIcon(Blank(side)); }

// The placeholder with a red disc and a white "!".
QIcon Mark(int side) {
  QPixmap mark = Blank(side);
  QPainter p(&mark);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disc(side * 0.2, side * 0.2, side * 0.6, side * 0.6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xc0, 0x20, 0x20));
  p.drawEllipse(disc);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(std::max(8, side * 2 / 5));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(disc, Qt::AlignCenter, QStringLiteral("!"));
  return QIcon(mark);
}

}  // namespace

ThumbnailCache::Decoder CheckingDecoder(ItemCheckCache& checks) {
  return [&checks](const std::string& file, int side) {
    // Stamped before the decode: a change while it runs makes it stale.
    const std::optional<FileStamp> stamp = StampOf(file);
    QImage thumb = DecodeThumbnail(file, side);
    if (stamp) {
      // Decoded, only the cheap half can still refuse it; not decoded, the
      // project's own check says why (or that the player shows it all the
      // same). Either way the picture is not decoded whole again.
      const bool damaged = thumb.isNull() && DecodeTellsDamage(KindOfItemPath(file));
      checks.Remember(file, *stamp, damaged ? WhyPlayerCannotShow(file) : WhyNotItemFile(file));
    }
    return thumb;
  };
}

ItemListModel::ItemListModel(const ShowProject& project, ThumbnailCache& thumbnails,
                             ItemCheckCache& checks, QObject* parent)
    : QAbstractListModel(parent), project_(project), thumbnails_(thumbnails), checks_(checks) {}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
  const ShowItem& item = rows_[size_t(index.row())];
  const QString path = QString::fromStdString(item.file);
  auto why = [&]() -> std::optional<std::string> {
    if (auto known = checks_.Last(item.file)) return *known;
    return std::nullopt;
  };
  switch (role) {
    case Qt::DisplayRole: {
      QString text = QFileInfo(path).fileName();
      // Package text, its lines on one row.
      if (!item.record.captionText.empty())
        text += "\n" + FromLatin1(item.record.captionText).replace(QStringLiteral("\r\n"), " ");
      if (const auto reason = why()) text += "\n" + QString::fromStdString(*reason);
      return text;
    }
    case Qt::ToolTipRole:
    case Qt::UserRole: return path;
    case Qt::AccessibleDescriptionRole: {
      if (const auto reason = why()) return QString::fromStdString(*reason);
      return FromLatin1(item.record.captionText);
    }
    case Qt::DecorationRole: {
      static const QIcon mark = Mark(thumbnails_.Side());
      static const QIcon placeholder = Placeholder(thumbnails_.Side());
      if (why()) return mark;
      // Only the rows painted ask (a view also asks for sizes, of any row):
      // the answer comes as dataChanged.
      const std::optional<QImage> thumb = painting_ ? thumbnails_.Get(item.file)
                                                    : thumbnails_.Kept(item.file);
      if (thumb && !thumb->isNull()) return QIcon(QPixmap::fromImage(*thumb));
      return placeholder;
    }
    default: return {};
  }
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
  // Drops go between the rows, never onto one.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

bool ItemListModel::Sync() {
  const std::vector<ShowItem>& now = project_.show().items;
  bool reset = false;
  bool sameFiles = now.size() == rows_.size();
  for (size_t i = 0; i < now.size() && sameFiles; ++i) sameFiles = now[i].file == rows_[i].file;
  if (!sameFiles) {
    const bool followed = now.size() > rows_.size()   ? InsertRuns(now)
                          : now.size() < rows_.size() ? RemoveRuns(now)
                                                      : MoveRuns(now);
    if (!followed) {
      beginResetModel();
      rows_ = now;
      endResetModel();
      reset = true;
    }
  }
  // The rows stand where the project's items do; those that differ changed.
  for (size_t i = 0; i < now.size(); ++i) {
    if (rows_[i] == now[i]) continue;
    size_t end = i + 1;
    while (end < now.size() && !(rows_[end] == now[end])) ++end;
    std::copy(now.begin() + std::ptrdiff_t(i), now.begin() + std::ptrdiff_t(end),
              rows_.begin() + std::ptrdiff_t(i));
    emit dataChanged(index(int(i)), index(int(end - 1)));
    i = end;
  }
  checkFrom_ = 0;
  // After the view's next paint: what it asks for goes first.
  if (!checkQueued_) {
    checkQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      checkQueued_ = false;
      CheckAhead();
    });
  }
  return reset;
}

bool ItemListModel::InsertRuns(const std::vector<ShowItem>& now) {
  // Runs of rows at their new places, in order; the old rows must be the
  // rest, in their order.
  std::vector<std::pair<size_t, size_t>> runs;
  size_t old = 0;
  for (size_t j = 0; j < now.size(); ++j) {
    if (old < rows_.size() && rows_[old].file == now[j].file) {
      ++old;
      continue;
    }
    if (!runs.empty() && runs.back().first + runs.back().second == j)
      ++runs.back().second;
    else
      runs.emplace_back(j, 1);
    if (runs.size() > kMaxRuns) return false;
  }
  if (old != rows_.size()) return false;
  for (const auto& [at, n] : runs) {
    beginInsertRows(QModelIndex(), int(at), int(at + n - 1));
    rows_.insert(rows_.begin() + std::ptrdiff_t(at), now.begin() + std::ptrdiff_t(at),
                 now.begin() + std::ptrdiff_t(at + n));
    endInsertRows();
  }
  return true;
}

bool ItemListModel::RemoveRuns(const std::vector<ShowItem>& now) {
  std::vector<std::pair<size_t, size_t>> runs;
  size_t kept = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (kept < now.size() && rows_[i].file == now[kept].file) {
      ++kept;
      continue;
    }
    if (!runs.empty() && runs.back().first + runs.back().second == i)
      ++runs.back().second;
    else
      runs.emplace_back(i, 1);
    if (runs.size() > kMaxRuns) return false;
  }
  if (kept != now.size()) return false;
  // From the last, so the earlier runs keep their places.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const auto [at, n] = *run;
    beginRemoveRows(QModelIndex(), int(at), int(at + n - 1));
    rows_.erase(rows_.begin() + std::ptrdiff_t(at), rows_.begin() + std::ptrdiff_t(at + n));
    endRemoveRows();
  }
  return true;
}

bool ItemListModel::MoveRuns(const std::vector<ShowItem>& now) {
  // Planned on the names first: a permutation shown as few moves of runs, or
  // not at all.
  std::vector<const std::string*> rows;
  for (const ShowItem& item : rows_) rows.push_back(&item.file);
  struct Run {
    size_t from, count, to;
  };
  std::vector<Run> plan;
  const size_t n = rows.size();
  for (size_t i = 0; i < n; ++i) {
    if (*rows[i] == now[i].file) continue;
    size_t from = i + 1;
    while (from < n && *rows[from] != now[i].file) ++from;
    // Not a permutation: items changed in place, rows that change (Sync).
    if (from == n) return true;
    size_t count = 1;
    while (from + count < n && i + count < n && *rows[from + count] == now[i + count].file) ++count;
    std::rotate(rows.begin() + std::ptrdiff_t(i), rows.begin() + std::ptrdiff_t(from),
                rows.begin() + std::ptrdiff_t(from + count));
    plan.push_back({from, count, i});
    if (plan.size() > kMaxRuns) return false;
    i += count - 1;
  }
  for (const Run& run : plan) {
    beginMoveRows(QModelIndex(), int(run.from), int(run.from + run.count - 1), QModelIndex(),
                  int(run.to));
    std::rotate(rows_.begin() + std::ptrdiff_t(run.to), rows_.begin() + std::ptrdiff_t(run.from),
                rows_.begin() + std::ptrdiff_t(run.from + run.count));
    endMoveRows();
  }
  return true;
}

void ItemListModel::ThumbnailReady(const std::string& file) {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].file == file) emit dataChanged(index(int(i)), index(int(i)));
  if (cannotShow)
    if (auto known = checks_.Last(file); known && *known) cannotShow(file, **known);
  CheckAhead();
}

void ItemListModel::CheckAhead() {
  while (thumbnails_.Pending() < kCheckAhead && checkFrom_ < rows_.size()) {
    const std::string& file = rows_[checkFrom_++].file;
    if (checks_.Last(file) || !DecodeTellsDamage(KindOfItemPath(file))) continue;
    thumbnails_.Prefetch(file);
  }
}

namespace {

// Paints a row as usual, the model meanwhile asking for its thumbnail.
class ThumbnailDelegate : public QStyledItemDelegate {
 public:
  ThumbnailDelegate(ItemListModel& model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    model_.Painting(true);
    QStyledItemDelegate::paint(painter, option, index);
    model_.Painting(false);
  }

 private:
  ItemListModel& model_;
};

}  // namespace

void ItemListView::setModel(QAbstractItemModel* model) {
  QListView::setModel(model);
  if (auto* items = dynamic_cast<ItemListModel*>(model))
    setItemDelegate(new ThumbnailDelegate(*items, this));
}

ItemListView::ItemListView(QWidget* parent) : QListView(parent) {
  setSelectionMode(ExtendedSelection);
  // Uniform rows: the layout never asks every row for its size (and so for
  // its thumbnail).
  setUniformItemSizes(true);
  setVerticalScrollMode(ScrollPerPixel);
  setDragDropMode(DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(true);
  setAcceptDrops(true);
}

void ItemListView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
    return;
  }
  QListView::dragEnterEvent(event);
}

void ItemListView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
    return;
  }
  QListView::dragMoveEvent(event);
}

void ItemListView::dropEvent(QDropEvent* event) {
  const QPoint at = event->position().toPoint();
  size_t row = size_t(model() ? model()->rowCount() : 0);
  const QModelIndex over = indexAt(at);
  if (over.isValid()) {
    row = size_t(over.row());
    // The lower half of a row drops after it (the right half, side by side).
    const QRect rect = visualRect(over);
    if (viewMode() == IconMode ? at.x() > rect.center().x() : at.y() > rect.center().y()) ++row;
  }
  if (event->mimeData()->hasUrls()) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
      if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    if (dropPaths) dropPaths(row, paths);
    return;
  }
  if (event->source() == this) {
    // Taken as our own move, so that the view does not move rows itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (moveSelected) moveSelected(row);
  }
}

}  // namespace saver
