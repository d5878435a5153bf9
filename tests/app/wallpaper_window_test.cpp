// F2 in the show: the note on the picture, and a failure's note in its
// place with the reason (on screen and on stderr).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/window_access.h"

namespace saver {
namespace {

constexpr QRgb kNavy = 0xFF000080;

// The pixels the note made lighter than the picture.
std::vector<QPoint> NotePixels(const QImage& shown) {
  std::vector<QPoint> out;
  for (int y = 150; y < 260; ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != kNavy) out.push_back({x, y});
  return out;
}

QImage AfterF2(const QString& failure, std::string* err) {
  test::TempDir dir;
  const QByteArray data = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.File("data").c_str());  // where the wallpaper file goes
  PackageContent c;
  c.strings.title() = "Wallpaper";
  c.header.sizeMode = 1;
  c.header.exitOnKeyboard = true;
  c.header.wallpaperKeyEnabled = true;
  PackageContent::Item it;
  it.record.extension = ".PNG";
  it.data = {test::SolidPng(40, 30, QColor(kNavy)), true};
  c.items = {it};
  const std::string file = dir.File("w.scr");
  test::WritePackagedFile(file, c);
  FakePlatform fake;
  fake.desktop->monitors = {QRect(0, 0, 640, 480)};
  fake.desktop->wallpaperFailure = failure;
  auto w = std::make_unique<TSSWindow>(fake.Bundle(), QString::fromStdString(file),
                                       QStringList{"/s"});
  w->FormCreate();
  w->show();
  EXPECT_EQ(Controls(*w).Image32->bitmap().pixel(120, 200), kNavy);
  testing::internal::CaptureStderr();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QCoreApplication::sendEvent(w->windowHandle(), &press);
  *err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(fake.desktop->wallpapers.size(), failure.isEmpty() ? 1u : 0u);
  const QImage shown = Controls(*w).Image32->bitmap().copy();
  qputenv("XDG_DATA_HOME", data);
  return shown;
}

TEST(WallpaperKey, AFailureReplacesTheNoteWithItsReason) {
  test::GuiApp();
  std::string err;
  const std::vector<QPoint> note = NotePixels(AfterF2("", &err));
  EXPECT_FALSE(note.empty()) << "the note is on the picture";
  EXPECT_EQ(err, "");

  const std::vector<QPoint> failed = NotePixels(AfterF2("no desktop portal here", &err));
  EXPECT_NE(err.find("the wallpaper was not set: no desktop portal here"), std::string::npos)
      << err;
  // Longer, and not drawn over the first note: some of its pixels are the
  // picture's again.
  EXPECT_GT(failed.size(), note.size());
  size_t kept = 0;
  for (const QPoint& p : note) kept += std::count(failed.begin(), failed.end(), p) > 0 ? 1 : 0;
  EXPECT_LT(kept, note.size());
}

}  // namespace
}  // namespace saver
