// Opening in the builder: a screensaver whose project's place beside it is
// taken (the window asks, and whatever the answer, what is there stays as it
// was), and a project whose files are missing (listed, and nothing made).
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>

#include <filesystem>
#include <map>

#include "builder/builder_test_window.h"
#include "project/manifest.h"

namespace saver {
namespace {

namespace fs = std::filesystem;

// Returns the bytes of each regular file under a folder by path, so that a call before and one
// after show whether opening changed, added or removed a file. The tests open projects and
// screensavers in a builder window and compare the folder, the window's project, its title and its
// lists with what is expected. A question or file dialog blocks the call that brings it up, so its
// answer has to be set up beforehand. A build ends later, and its result label is waited for.
std::map<std::string, Bytes> Snapshot(const std::string& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().string()] = ReadFileBytes(e.path().string());
  return files;
}

using OpenFileTest = test::BuilderTestWindow;

TEST_F(OpenFileTest, ATakenPlaceAsksToOpenThatProjectMakeANewOneOrCancel) {
  struct Case {
    const char* choice;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opened;
    std::string project;  // the window's project file afterwards
    std::string title;
  } const cases[] = {
      {"open that project", Qt::Key_O, Qt::AltModifier, true, "Beach.json", "Existing"},
      {"new project", Qt::Key_N, Qt::AltModifier, true, "Beach-2.json", "Beach"},
      {"cancel", Qt::Key_Escape, Qt::NoModifier, false, "", "Untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // A folder of its own for each choice keeps one case's files out of the next one's snapshot.
    const std::string folder = dir.File(c.choice);
    fs::create_directories(folder + "/Beach-files");
    PackageContent content;
    content.strings.title() = "Beach";
    content.items.push_back({{}, {test::RandomBytes(300, 1), true}});
    content.items[0].record.extension = ".JPG";
    const std::string scr = folder + "/Beach.scr";
    test::WritePackagedFile(scr, content);
    SaveProject(NewShow("Existing"), folder + "/Beach.json");
    // This file has 50 bytes against the packaged item's 300, so unpacking over it would show in
    // the comparison.
    WriteFileBytes(folder + "/Beach-files/item-00001.JPG", test::RandomBytes(50, 9));
    const std::map<std::string, Bytes> before = Snapshot(folder);
    // The project open before.
    SaveProject(NewShow("Untouched"), dir.File("untouched.json"));
    // The file lies outside the case's folder and so outside the snapshot. It has to be open
    // beforehand for the cancelled case to show that the window keeps its project.
    ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("untouched.json"))));

    QString asked;
    QTimer answer;
    // OpenFile does not return while its box is up, but the timer still fires inside the box's own
    // event loop. Once the text is recorded, later ticks do nothing, so the key is sent once.
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !asked.isEmpty()) return;
      asked = box->text() + " " + box->informativeText();
      QTest::keyClick(box, c.key, c.modifiers);
    });
    answer.start(20);
    const bool opened = window->OpenFile(QString::fromStdString(scr));
    answer.stop();

    EXPECT_TRUE(asked.contains("Beach.json")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("Beach-2.json")) << asked.toStdString();
    EXPECT_EQ(opened, c.opened);
    // An empty name in the table stands for the cancelled case, where the file open before must
    // still be the window's.
    EXPECT_EQ(window->project().file(),
              c.project.empty() ? dir.File("untouched.json") : folder + "/" + c.project);
    EXPECT_EQ(window->project().show().strings.title(), c.title);
    EXPECT_TRUE(window->windowTitle().startsWith(
        QFileInfo(QString::fromStdString(window->project().file())).fileName()))
        << window->windowTitle().toStdString();
    // Cancelled is no fault: nothing to report.
    if (!c.opened) {
      EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
    }
    std::map<std::string, Bytes> after = Snapshot(folder);
    // Only paths that go on with Beach-2- are let through. Beach-2.json has a dot after the 2 and
    // stays in the comparison, so the new project must not have been written to disk yet.
    std::erase_if(after, [&](const auto& f) { return f.first.starts_with(folder + "/Beach-2-"); });
    EXPECT_EQ(after, before);
  }
}

// Open Recent names project files: one opened, and a screensaver's new
// project only once it is saved (until then it is no file).
TEST_F(OpenFileTest, OpenRecentListsProjectsOnceTheyAreFiles) {
  // Read from the menu anew at each call, since the entries change while the window runs.
  auto recent = [&] {
    QStringList files;
    for (QMenu* m : window->findChildren<QMenu*>())
      if (m->title() == "Open &Recent")
        for (QAction* a : m->actions()) files << a->text();
    return files;
  };
  SaveProject(NewShow("Garden"), dir.File("Garden.json"));
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("Garden.json"))));
  // Calling front() on an empty list is undefined, so the test ends here first.
  ASSERT_FALSE(recent().isEmpty());
  EXPECT_EQ(recent().front().toStdString(), dir.File("Garden.json"));

  PackageContent content;
  content.strings.title() = "Beach";
  test::WritePackagedFile(dir.File("Beach.scr"), content);
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("Beach.scr"))));
  // Nothing is in the place of Beach.json here, so the screensaver opens without a question.
  EXPECT_EQ(window->project().file(), dir.File("Beach.json"));
  EXPECT_TRUE(window->windowTitle().startsWith("Beach.json*"))
      << window->windowTitle().toStdString();
  EXPECT_EQ(recent().front().toStdString(), dir.File("Garden.json"));
  window->findChild<QAction*>("saveAction")->trigger();
  EXPECT_EQ(recent().front().toStdString(), dir.File("Beach.json"));
  EXPECT_TRUE(window->windowTitle().startsWith("Beach.json -"))
      << window->windowTitle().toStdString();
}

// A project whose files went missing opens, lists them with why, and Make
// lists them again and writes nothing.
TEST_F(OpenFileTest, AProjectWithMissingFilesOpensListsThemAndMakesNothing) {
  WriteFileBytes(dir.File("here.jpg"), test::ImageBytes(test::NoiseImage(16, 16, 1), "JPEG"));
  WriteFileBytes(dir.File("gone.jpg"), test::ImageBytes(test::NoiseImage(16, 16, 2), "JPEG"));
  WriteFileBytes(dir.File("gone.mid"), test::RandomBytes(40, 3));
  ShowContent show = NewShow("Missing");
  show.items = {{dir.File("here.jpg"), true, {}}, {dir.File("gone.jpg"), true, {}}};
  show.melodies = {{dir.File("gone.mid"), true, {}}};
  SaveProject(show, dir.File("missing.json"));
  // Removed only after the save, so the project names files that were there when it was written.
  fs::remove(dir.File("gone.jpg"));
  fs::remove(dir.File("gone.mid"));

  ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("missing.json"))));
  EXPECT_EQ(window->project().show().items.size(), 2u);
  auto rows = [&] {
    QStringList out;
    auto* list = window->findChild<QListWidget*>("problemList");
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  };
  // The missing item is listed before the missing music, and the file that is there is not listed.
  EXPECT_EQ(rows(), (QStringList{"gone.jpg does not exist", "gone.mid does not exist"}));

  const std::string out = dir.File("Missing.scr");
  TypeIntoNextDialog(QString::fromStdString(out));
  Keys(QKeySequence("Ctrl+B"));
  auto* result = window->findChild<QLabel*>("buildResult");
  // Waited for, as the result may come after the key press has returned. The prefix tells a
  // refusal from a success.
  ASSERT_TRUE(WaitFor([&] { return result->text().startsWith("Not made"); }))
      << result->text().toStdString();
  EXPECT_EQ(rows(), (QStringList{"gone.jpg does not exist", "gone.mid does not exist"}));
  EXPECT_FALSE(fs::exists(out));
  // Neither the screensaver nor a .part file beside it may be left.
  EXPECT_FALSE(fs::exists(out + ".part"));
}

}  // namespace
}  // namespace saver
