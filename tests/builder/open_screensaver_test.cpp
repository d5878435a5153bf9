// Opening a screensaver whose project's place beside it is taken: the
// window asks, and whatever the answer, what is there stays as it was.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QStatusBar>

#include <filesystem>
#include <map>

#include "builder/builder_test_window.h"
#include "project/manifest.h"

namespace saver {
namespace {

namespace fs = std::filesystem;

// Collects a folder's files and their bytes by path, for comparing the folder before and after a
// screensaver is opened beside an existing project. The test lays out the taken places, opens
// another project, lets a timer answer the window's question with one of three keys, and then
// checks the window's project and the folder. The timer must be started before OpenFile is called,
// because that call returns only after the answer.
std::map<std::string, Bytes> Snapshot(const std::string& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().string()] = ReadFileBytes(e.path().string());
  return files;
}

using OpenScreensaverTest = test::BuilderTestWindow;

TEST_F(OpenScreensaverTest, ATakenPlaceAsksToOpenThatProjectMakeANewOneOrCancel) {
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
    const std::string folder = dir.File(c.choice);
    // Both the project file and the folder for its files are taken, with contents that differ from
    // the package's.
    fs::create_directories(folder + "/Beach-files");
    PackageContent content;
    content.strings.title() = "Beach";
    content.items.push_back({{}, {test::RandomBytes(300, 1), true}});
    content.items[0].record.extension = ".JPG";
    const std::string scr = folder + "/Beach.scr";
    test::WritePackagedFile(scr, content);
    SaveProject(NewShow("Existing"), folder + "/Beach.json");
    WriteFileBytes(folder + "/Beach-files/item-00001.JPG", test::RandomBytes(50, 9));
    // Taken once the folder is complete and just before the opening, so a difference comes from
    // the opening alone.
    const std::map<std::string, Bytes> before = Snapshot(folder);
    // The project open before.
    SaveProject(NewShow("Untouched"), dir.File("untouched.json"));
    ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("untouched.json"))));

    QString asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Ticks before the box is up, and those after the answer, do nothing.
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
    EXPECT_EQ(window->project().file(),
              c.project.empty() ? dir.File("untouched.json") : folder + "/" + c.project);
    // The title shows where the project came from: Existing from the file on disk, Beach from the
    // package, Untouched from the project open before.
    EXPECT_EQ(window->project().show().strings.title(), c.title);
    // Cancelled is no fault: nothing to report.
    if (!c.opened) {
      EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
    }
    std::map<std::string, Bytes> after = Snapshot(folder);
    // Beach-2.json does not begin with Beach-2-, so it would fail the comparison if the new
    // project were written at once.
    std::erase_if(after, [&](const auto& f) { return f.first.starts_with(folder + "/Beach-2-"); });
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace saver
