// The builder's window driven as its user drives it: by the keyboard, its
// file dialogs and drops from a file manager; checked by what it writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "builder_test_window.h"
#include "builder_window.h"
#include "package/package_reader.h"
#include "project/manifest.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace saver {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class BuilderWindowTest : public test::BuilderTestWindow {
 protected:
  // A JPEG of its own size for each seed, so the package shows the order.
  std::string Photo(const std::string& name, int seed) {
    const std::string file = dir.File(name);
    fs::create_directories(fs::path(file).parent_path());
    WriteFileBytes(file,
                   test::ImageBytes(test::NoiseImage(16 + 8 * seed, 16, uint32_t(seed)), "JPEG"));
    return file;
  }

  // Answers the next file dialog in its name field: each text followed by
  // Return (a folder's path opens the folder).
  void TypeIntoNextDialog(std::vector<QString> texts) {
    // Activated first (see Keys): waiting for that would run the answer early.
    Activate();
    QTimer::singleShot(0, [texts] {
      QFileDialog* dialog = nullptr;
      ASSERT_TRUE(WaitFor(
          [&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr;
          },
          5000));
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!name) dialog->reject();
      ASSERT_NE(name, nullptr);
      // The name is set whole: typed key by key, the dialog's completion
      // (its folder read as the keys come) rewrites it under the test.
      name->setCompleter(nullptr);
      for (const QString& text : texts) {
        name->setText(text);
        QTest::keyClick(name, Qt::Key_Return);
      }
    });
  }

  // Keys as typed: to the widget that has the focus.
  void Keys(QKeySequence keys) {
    Activate();
    QWidget* focus = QApplication::focusWidget();
    QTest::keySequence(focus ? focus : window.get(), keys);
  }

  // A closed dialog gives the window back its activation, as a window
  // manager would.
  void Activate() {
    if (!QApplication::activeModalWidget() && QApplication::activeWindow() != window.get()) {
      window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
  }

  QString BuildResult() { return window->findChild<QLabel*>("buildResult")->text(); }
  QStringList Rows(const char* list) {
    QStringList rows;
    const QAbstractItemModel* model = window->findChild<QAbstractItemView*>(list)->model();
    for (int i = 0; i < model->rowCount(); ++i) rows << model->index(i, 0).data().toString();
    return rows;
  }

};

TEST_F(BuilderWindowTest, AKeyboardOnlyFlowMakesTheExpectedPackage) {
  const std::vector<std::string> photos = {Photo("in/b0.jpg", 0), Photo("in/b1.jpg", 1),
                                           Photo("in/b2.jpg", 2)};
  QString names;
  for (const std::string& f : photos) names += "\"" + QString::fromStdString(f) + "\" ";
  TypeIntoNextDialog({names.trimmed()});
  Keys(QKeySequence("Ctrl+I"));
  ASSERT_EQ(window->project().show().items.size(), 3u);

  // To the list, down to the third item, up one place, and a caption and
  // seconds on it.
  Keys(QKeySequence("Alt+M"));
  for (int i = 0; i < 3; ++i) Keys(QKeySequence(Qt::Key_Down));
  Keys(QKeySequence("Alt+Up"));
  Keys(QKeySequence("Alt+C"));
  ASSERT_EQ(QApplication::focusWidget(), window->findChild<QWidget*>("captionEdit"));
  QTest::keyClicks(QApplication::focusWidget(), "Hello");
  Keys(QKeySequence(Qt::Key_Return));
  Keys(QKeySequence("Alt+S"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), "7");
  Keys(QKeySequence(Qt::Key_Return));

  const std::string out = dir.File("Show.scr");
  TypeIntoNextDialog({QString::fromStdString(out)});
  Keys(QKeySequence("Ctrl+B"));
  ASSERT_TRUE(WaitFor([&] { return BuildResult().startsWith("Made"); }))
      << BuildResult().toStdString();
  EXPECT_TRUE(BuildResult().contains("Show.scr"));

  Package p;
  ASSERT_TRUE(ReadPackageFile(out, p, true).ok());
  ASSERT_EQ(p.items.size(), 3u);
  const std::vector<size_t> order = {0, 2, 1};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(size_t(p.items[i].entry.dataSize), fs::file_size(photos[order[i]]));
    // Compressed already: stored as it is.
    EXPECT_EQ(p.items[i].entry.packedSize, 0);
    EXPECT_EQ(p.items[i].captionText, i == 1 ? "Hello" : "");
    EXPECT_EQ(p.items[i].durationSeconds, i == 1 ? 7 : 0);
  }
}

TEST_F(BuilderWindowTest, CancelDuringABuildLeavesNoFile) {
  // A large picture of noise, packed: the build is still squeezing it when
  // cancelled (a large file stored as it is would be copied too soon).
  const std::string noise = dir.File("noise.bmp");
  WriteFileBytes(noise, test::ImageBytes(test::NoiseImage(3000, 3000, 5), "BMP"));
  window->AddPaths(0, {QString::fromStdString(noise)});
  ASSERT_TRUE(window->project().show().items.at(0).packed);
  const std::string out = dir.File("Show.scr");
  TypeIntoNextDialog({QString::fromStdString(out)});
  Keys(QKeySequence("Ctrl+B"));
  auto* progress = window->findChild<QProgressDialog*>("buildProgress");
  ASSERT_NE(progress, nullptr);
  auto* cancel = progress->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !window->Building(); }));
  EXPECT_TRUE(BuildResult().startsWith("Cancelled")) << BuildResult().toStdString();
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out + ".part"));
}

TEST_F(BuilderWindowTest, ADamagedPictureIsFlaggedWithItsReasonAndBlocksTheBuild) {
  const std::string good = Photo("good.jpg", 1);
  const std::string damaged = dir.File("damaged.jpg");
  WriteFileBytes(damaged, Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0, 0});
  // Added, it is listed at once; its thumbnail's decode finds the damage,
  // marks its row with why and lists it with the problems.
  window->AddPaths(0, {QString::fromStdString(good), QString::fromStdString(damaged)});
  EXPECT_EQ(window->project().show().items.size(), 2u);
  const QString why = "is a damaged picture: it does not decode";
  ASSERT_TRUE(WaitFor([&] { return Rows("problemList").size() == 1; }));
  EXPECT_EQ(Rows("problemList")[0], "damaged.jpg " + why);
  EXPECT_EQ(Rows("itemList"), QStringList({"good.jpg", "damaged.jpg\n" + why}));
  // Make refuses it with the reason, and writes nothing.
  const std::string refused = dir.File("Refused.scr");
  TypeIntoNextDialog({QString::fromStdString(refused)});
  Keys(QKeySequence("Ctrl+B"));
  ASSERT_TRUE(WaitFor([&] { return BuildResult().startsWith("Not made"); }))
      << BuildResult().toStdString();
  EXPECT_EQ(Rows("problemList"), QStringList({"damaged.jpg " + why}));
  EXPECT_FALSE(fs::exists(refused));

  // In a project just opened it is read as it stands, and the build, which
  // checks what nothing has decoded yet, stops at it.
  ShowContent show = NewShow("Damaged");
  show.items = {{good, true, {}}, {damaged, true, {}}};
  show.items[0].record.extension = show.items[1].record.extension = ".JPG";
  SaveProject(show, dir.File("show.json"));
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("show.json"))));
  ASSERT_EQ(window->project().show().items.size(), 2u);
  const std::string out = dir.File("Damaged.scr");
  TypeIntoNextDialog({QString::fromStdString(out)});
  Keys(QKeySequence("Ctrl+B"));
  ASSERT_TRUE(WaitFor([&] { return BuildResult().startsWith("Not made"); }))
      << BuildResult().toStdString();
  ASSERT_EQ(Rows("problemList").size(), 1);
  EXPECT_TRUE(Rows("problemList")[0].startsWith("damaged.jpg "));
  EXPECT_FALSE(fs::exists(out));
}

// Folders dropped from a file manager come in recursively in name order,
// what cannot be shown is listed, and the whole drop is one undo step;
// the project saved reads back the same.
TEST_F(BuilderWindowTest, ADroppedFolderIsOneUndoableStepAndSavesAsAProject) {
  Photo("drop/b10.jpg", 1);
  Photo("drop/b2.jpg", 2);
  Photo("drop/sub/a1.jpg", 3);
  WriteFileBytes(dir.File("drop/notes.txt"), Bytes{'h', 'i'});
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.File("drop")))});
  auto* list = window->findChild<QAbstractItemView*>("itemList");
  // As a file manager's drag arrives: entering, moving, dropped.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &move);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);

  const QStringList added = {"b2.jpg", "b10.jpg", "a1.jpg"};
  EXPECT_EQ(Rows("itemList"), added);
  ASSERT_EQ(Rows("problemList").size(), 1);
  EXPECT_TRUE(Rows("problemList")[0].startsWith("notes.txt "));

  // From the list: in a text field, Ctrl+Z undoes its typing.
  Keys(QKeySequence("Alt+M"));
  Keys(QKeySequence("Ctrl+Z"));
  EXPECT_TRUE(Rows("itemList").isEmpty());
  Keys(QKeySequence("Ctrl+Shift+Z"));
  EXPECT_EQ(Rows("itemList"), added);

  TypeIntoNextDialog({QString::fromStdString(dir.File("saved.json"))});
  Keys(QKeySequence("Ctrl+S"));
  EXPECT_FALSE(window->project().modified());
  BuilderWindow again(player);
  ASSERT_TRUE(again.OpenFile(QString::fromStdString(dir.File("saved.json"))));
  EXPECT_EQ(again.project().show(), window->project().show());
}

// The preview played by a stand-in for the screensaver: a script that logs
// "start PID ARGS" and, when ended, "end PID".
class BuilderPreviewTest : public BuilderWindowTest {
 protected:
  void SetUp() override {
    std::ofstream(standIn) << "#!/bin/sh\n"
                              "trap 'echo end $$ >> \"$0.log\"; exit 0' TERM\n"
                              "echo start $$ \"$@\" >> \"$0.log\"\n"
                              "while :; do sleep 0.05; done\n";
    fs::permissions(standIn, fs::perms::owner_all);
    qputenv("SAVER_BUILDER_PREVIEW_PROGRAM", QByteArray::fromStdString(standIn));
    BuilderWindowTest::SetUp();
  }
  void TearDown() override {
    BuilderWindowTest::TearDown();
    window.reset();
    qunsetenv("SAVER_BUILDER_PREVIEW_PROGRAM");
  }
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::ifstream in(standIn + ".log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string standIn = dir.File("stand-in.sh");
};

TEST_F(BuilderPreviewTest, EditsInARowRewriteThePreviewOnceWithTheLastOfThem) {
  // Each a little sooner after the last than the preview waits.
  for (int i = 0; i < 4; ++i) {
    if (i > 0) QTest::qWait(250);
    window->AddPaths(size_t(i),
                     {QString::fromStdString(Photo("p" + std::to_string(i) + ".jpg", i))});
  }
  ASSERT_TRUE(WaitFor([&] { return !Log().empty(); }));
  // Longer than the wait after an edit: no second start comes.
  QTest::qWait(1500);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u) << log.back();
  std::istringstream start(log[0]);
  std::string word, pid, file, windowSwitch, id, mute;
  start >> word >> pid >> file >> windowSwitch >> id >> mute;
  EXPECT_EQ(word, "start");
  // The running show, drawn into the preview area, without sound.
  EXPECT_EQ(windowSwitch, "-window-id");
  EXPECT_EQ(id, std::to_string(window->findChild<QWidget*>("previewArea")->winId()));
  EXPECT_EQ(mute, "--mute");
  Package package;
  ASSERT_TRUE(ReadPackageFile(file, package, true).ok());
  EXPECT_EQ(package.items.size(), 4u);
  // Exactly what Make writes: no preview picture of the builder's own.
  EXPECT_EQ(package.header.previewImageSize, 0);

  // A later edit ends that preview before the next one starts.
  window->AddPaths(4, {QString::fromStdString(Photo("p4.jpg", 4))});
  ASSERT_TRUE(WaitFor([&] { return Log().size() == 3; })) << Log().size();
  EXPECT_EQ(Log()[1], "end " + pid);
  EXPECT_TRUE(Log()[2].starts_with("start "));
  ASSERT_TRUE(ReadPackageFile(file, package, true).ok());
  EXPECT_EQ(package.items.size(), 5u);
}

TEST_F(BuilderPreviewTest, ClosingTheWindowEndsThePreview) {
  ShowContent show = NewShow("Closing");
  show.items = {{Photo("a.jpg", 1), true, {}}};
  show.items[0].record.extension = ".JPG";
  SaveProject(show, dir.File("show.json"));
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("show.json"))));
  ASSERT_TRUE(WaitFor([&] { return !Log().empty(); }));
  const std::string pid = Log()[0].substr(6, Log()[0].find(' ', 6) - 6);
  ASSERT_TRUE(window->close());
  // Ended by the window itself, while the builder still runs.
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[1], "end " + pid);
  EXPECT_TRUE(WaitFor([&] { return kill(std::stoi(pid), 0) != 0; }));
}

// A project of one picture, opened unmodified.
void OpenGarden(BuilderWindow& window, const std::string& project, const std::string& photo) {
  ShowContent show = NewShow("Garden");
  show.items = {{photo, true, {}}};
  show.items[0].record.extension = ".JPG";
  SaveProject(show, project);
  EXPECT_TRUE(window.OpenFile(QString::fromStdString(project)));
}

TEST_F(BuilderPreviewTest, F5RightAfterAnEditPlaysTheShowAsItNowIsFullScreen) {
  OpenGarden(*window, dir.File("Garden.json"), Photo("a.jpg", 1));
  window->AddPaths(1, {QString::fromStdString(Photo("b.jpg", 2))});
  // Sooner than the preview's wait: the file is written for it at once.
  Keys(QKeySequence(Qt::Key_F5));
  std::string play;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& line : Log())
      if (line.ends_with(" /s")) play = line;
    return !play.empty();
  }));
  std::istringstream start(play);
  std::string word, pid, file;
  start >> word >> pid >> file;
  Package package;
  ASSERT_TRUE(ReadPackageFile(file, package, true).ok());
  EXPECT_EQ(package.items.size(), 2u);
}

// Install runs the installer on the show as it is and reports what it did,
// or why it did not, in a message box.
TEST_F(BuilderPreviewTest, InstallReportsTheInstallOrItsError) {
  const QByteArray home = qgetenv("HOME");
  const std::string photo = Photo("a.jpg", 1);
  struct Case {
    std::string home;
    QString report;
  };
  for (const Case& c : {Case{dir.File("home"), "Installing \"Garden\" for you:"},
                        Case{"relative", "$HOME is not set to an absolute folder"}}) {
    SCOPED_TRACE(c.home);
    qputenv("HOME", QByteArray::fromStdString(c.home));
    OpenGarden(*window, dir.File("Garden.json"), photo);
    QString text;
    // The box comes once the show is written: looked for until then.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        box->accept();
      }
    });
    answer.start(20);
    window->findChild<QAction*>("installAction")->trigger();
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty(); }));
    answer.stop();
    EXPECT_TRUE(text.startsWith(c.report)) << text.toStdString();
  }
  qputenv("HOME", home);
  const std::string installed = dir.File("home/.local/share/Quillmoor/screensavers");
  ASSERT_TRUE(fs::is_directory(installed));
  std::vector<fs::path> copies(fs::directory_iterator(installed), fs::directory_iterator{});
  ASSERT_EQ(copies.size(), 1u);
  Package package;
  ASSERT_TRUE(ReadPackageFile(copies[0].string(), package, true).ok());
  EXPECT_EQ(package.strings.title(), "Garden");
  std::ostringstream rc;
  rc << std::ifstream(dir.File("home/.xscreensaver")).rdbuf();
  EXPECT_NE(rc.str().find(copies[0].string()), std::string::npos) << rc.str();
}

}  // namespace
}  // namespace saver
