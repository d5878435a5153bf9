// The item list as a model: it follows the project by the change, keeps the
// selection on its items, and asks for thumbnails only for the rows that
// are painted, decoding the rest behind them, each file once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "item_list_model.h"
#include "project/item_check_cache.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace saver {
namespace {

using test::TempDir;

// Edits a real project, has Sync bring the model up to date, and compares the signals sent on the
// way and the rows that result. Thumbnails go through the fixture's decoder, which waits while a
// shared flag is false, counts the file under a mutex and then calls the checking decoder; the
// answers come back to the model as changed rows. A test that watches decoding sets the flag to
// false before the model or a view can ask for anything.
constexpr int kSide = 96;

// Thumbnails decoded by a decoder that holds every decode until let go and
// counts the decodes of each file and those made on the window's thread.
class ItemListModelTest : public ::testing::Test {
 protected:
  // A decoder held back loops until the flag is true, so it is let go here, before the members are
  // destroyed and also when an ASSERT left the test early.
  void TearDown() override { open = true; }

  std::vector<std::string> Files(size_t count) {
    const Bytes jpeg = test::ImageBytes(test::NoiseImage(16, 12, 1), "JPEG");
    std::vector<std::string> files;
    for (size_t i = 0; i < count; ++i) {
      // Counting from 1000 keeps the names equally long up to 9000 files, so sorting by name gives
      // the order of the numbers: p1000.jpg to p1079.jpg for 80 files.
      files.push_back(dir.File("p" + std::to_string(1000 + i) + ".jpg"));
      WriteFileBytes(files.back(), jpeg);
    }
    return files;
  }
  QStringList Paths() {
    QStringList paths;
    for (int i = 0; i < model.rowCount(); ++i)
      paths << model.index(i).data(Qt::UserRole).toString();
    return paths;
  }
  QStringList ProjectPaths() {
    QStringList paths;
    for (const ShowItem& item : project.show().items) paths << QString::fromStdString(item.file);
    return paths;
  }

  QApplication& app = test::GuiApp();
  TempDir dir;
  std::atomic<bool> open{true};
  std::mutex mutex;
  std::map<std::string, int> decodes;
  std::atomic<int> onWindowThread{0};
  ShowProject project;
  ItemCheckCache checks;
  // Declared after the flag, the mutex and the counts, so that these outlive the cache whose
  // decoder uses them. The callback names the model, which is built after this member, and so must
  // not run during construction.
  ThumbnailCache thumbnails{
      &app, kSide, 16u << 20, [this](const std::string& f) { model.ThumbnailReady(f); },
      [this, decoder = CheckingDecoder(checks)](const std::string& file, int side) {
        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (QThread::currentThread() == qApp->thread()) ++onWindowThread;
        {
          std::lock_guard lock(mutex);
          ++decodes[file];
        }
        return decoder(file, side);
      }};
  ItemListModel model{project, thumbnails, checks};
};

// What the model told its views, one entry a signal.
QStringList Record(ItemListModel& model, const std::function<void()>& edit) {
  QStringList log;
  auto range = [](const char* what, int first, int last) {
    return QString("%1 %2-%3").arg(what).arg(first).arg(last);
  };
  std::vector<QMetaObject::Connection> c;
  c.push_back(
      QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                       [&](const QModelIndex&, int a, int b) { log << range("inserted", a, b); }));
  c.push_back(
      QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                       [&](const QModelIndex&, int a, int b) { log << range("removed", a, b); }));
  c.push_back(QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                               [&](const QModelIndex&, int a, int b, const QModelIndex&, int to) {
                                 // The target is the row in front of which the rows go, counted
                                 // before they leave: moved 1-1>0 puts row 1 ahead of row 0.
                                 log << range("moved", a, b) + QString(">%1").arg(to);
                               }));
  c.push_back(QObject::connect(&model, &QAbstractItemModel::dataChanged,
                               [&](const QModelIndex& a, const QModelIndex& b) {
                                 log << range("changed", a.row(), b.row());
                               }));
  c.push_back(QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { log << "reset"; }));
  edit();
  // The slots write to the local log by reference; left connected, the next signal would write to
  // a list that is gone.
  for (const auto& connection : c) QObject::disconnect(connection);
  return log;
}

TEST_F(ItemListModelTest, AnEditChangesOnlyItsRowsAndTheSelectionStaysOnItsItems) {
  // Names in reverse order: sorting them moves every row.
  std::vector<std::string> files = Files(80);
  std::reverse(files.begin(), files.end());
  project.AddItemFiles(0, std::vector<std::string>(files.begin(), files.begin() + 6));
  model.Sync();
  ASSERT_EQ(Paths(), ProjectPaths());
  QItemSelectionModel selection(&model);
  // The third item and the fifth.
  selection.select(model.index(2), QItemSelectionModel::Select);
  selection.select(model.index(4), QItemSelectionModel::Select);
  const QStringList selected = {QString::fromStdString(files[2]), QString::fromStdString(files[4])};
  auto selectedPaths = [&] {
    QStringList paths;
    QModelIndexList rows = selection.selectedRows();
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows) paths << row.data(Qt::UserRole).toString();
    return paths;
  };

  auto items = &ShowContent::items;
  // Each case edits the list the one before it left. Written as indices into files, the first case
  // gives 0 6 7 1 2 3 4 5. Moving row 0 to the gap before row 2 then gives 6 0 7 1 2 3 4 5, which
  // the model tells as row 1 going ahead of row 0.
  const struct {
    const char* edit;
    std::function<void()> apply;
    QStringList expected;
  } cases[] = {
      {"two added before the second",
       [&] {
         project.AddItemFiles(1, {files[6], files[7]});
       },
       {"inserted 1-2"}},
      {"a caption",
       [&] {
         project.Change<ItemRecord>(items, {3}, [](ShowItem& i) { i.record.captionText = "Hi"; });
       },
       {"changed 3-3"}},
      {"the first moved down one (Alt+Down)",
       [&] { project.Move(items, {0}, 2); },
       {"moved 1-1>0"}},
      {"the selected ones dragged to the end",
       [&] {
         // Rows 4 and 6 hold files 2 and 4, the selected ones. The model moves the others up
         // instead: file 3 from row 5 to 4, then file 5 from row 7 to 5, which leaves 6 0 7 1 3 5
         // 2 4.
         project.Move(items, {4, 6}, 8);
       },
       {"moved 5-5>4", "moved 7-7>5"}},
      {"two apart removed",
       [&] {
         // Removals are told from the back, so that losing row 0 does not shift row 3. The undo's
         // insertions are told from the front, where each row number is already the final one.
         project.Remove(items, {0, 3});
       },
       {"removed 3-3", "removed 0-0"}},
      {"the removal undone", [&] { project.Undo(); }, {"inserted 0-0", "inserted 3-3"}},
      {"many added and the list sorted: a reset",
       [&] {
         project.AddItemFiles(8, std::vector<std::string>(files.begin() + 8, files.end()));
         project.SortItems(ItemSort::Name);
       },
       {"reset"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    EXPECT_EQ(Record(model,
                     [&] {
                       c.apply();
                       model.Sync();
                     }),
              c.expected);
    EXPECT_EQ(Paths(), ProjectPaths());
    // A selection model drops its selection on a reset, so only the smaller changes can keep it.
    if (c.expected != QStringList{"reset"}) {
      EXPECT_EQ(selectedPaths(), selected);
    }
  }
}

TEST_F(ItemListModelTest, AThumbnailsAnswerChangesItsRowAlone) {
  const std::vector<std::string> files = Files(3);
  project.AddItemFiles(0, files);
  open = false;
  model.Sync();
  // As the view paints the row.
  model.Painting(true);
  const QIcon before = model.index(1).data(Qt::DecorationRole).value<QIcon>();
  model.Painting(false);
  EXPECT_EQ(before.availableSizes(), QList<QSize>({QSize(kSide, kSide)})) << "the placeholder";
  QStringList changed;
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) {
                     changed << QString("%1-%2").arg(a.row()).arg(b.row());
                   });
  open = true;
  // The row asked for, and the others decoded behind it: one row each.
  ASSERT_TRUE(WaitFor([&] { return changed.size() == 3; }));
  // The answers come in no fixed order, so they are sorted before the comparison.
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, QStringList({"0-0", "1-1", "2-2"}));
  const QIcon after = model.index(1).data(Qt::DecorationRole).value<QIcon>();
  EXPECT_EQ(after.availableSizes(), QList<QSize>({QSize(16, 12)})) << "the thumbnail";
}

TEST_F(ItemListModelTest, AThousandItemsAreListedAtOnceAndOnlyTheRowsOnScreenDecodedFirst) {
  const std::vector<std::string> files = Files(1000);
  open = false;
  project.AddItemFiles(0, files);
  ItemListView view(nullptr);
  view.setIconSize(QSize(kSide, kSide));
  view.setModel(&model);
  // If a row is at least as high as its 96 pixel icon, about five fit into a height of 400, well
  // under the ten allowed below.
  view.resize(300, 400);
  model.Sync();
  EXPECT_EQ(model.rowCount(), 1000);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QApplication::processEvents();
  size_t onScreen = 0;
  for (int i = 0; i < model.rowCount(); ++i)
    if (view.viewport()->rect().intersects(view.visualRect(model.index(i)))) ++onScreen;
  ASSERT_GT(onScreen, 0u);
  ASSERT_LT(onScreen, 10u);
  // Held back, every decode asked for waits: only the rows painted.
  EXPECT_EQ(thumbnails.Pending(), onScreen);
  open = true;
  // Then the rest, in the background: every file decoded once, which is
  // also its check; none on the window's thread.
  ASSERT_TRUE(WaitFor([&] {
    // A file is counted just before it is decoded, so a full map only says that the last decode
    // has started; with nothing pending it has also ended.
    std::lock_guard lock(mutex);
    return decodes.size() == files.size() && thumbnails.Pending() == 0;
  }));
  for (const auto& [file, count] : decodes) EXPECT_EQ(count, 1) << file;
  EXPECT_EQ(onWindowThread, 0);
  for (const std::string& f : files) {
    // The outer value says that a check is on record for the file, the inner one, false here, that
    // it found nothing wrong.
    const auto known = checks.Current(f);
    ASSERT_TRUE(known && !*known) << f;
  }
}

}  // namespace
}  // namespace saver
