// The main window tests' one fixture: a package written to a folder of the
// test's own, a window made on it with fake system services, FormCreate run.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <string>

#include "app/ss_window.h"
#include "platform/fake_platform.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/window_access.h"

namespace saver::test {

class WindowFixture : public ::testing::Test {
 protected:
  // One 320x240 monitor unless the test says otherwise.
  void SetUp() override {
    GuiApp();
    fake.desktop->monitors = {QRect(0, 0, 320, 240)};
  }

  // c written into the test's folder as name; its path.
  std::string WriteShow(const PackageContent& c, const std::string& name = "show.scr") {
    const std::string path = dir.File(name);
    WritePackagedFile(path, c);
    return path;
  }
  std::unique_ptr<TSSWindow> Start(const std::string& file, QStringList args = {"/s"}) {
    auto w = std::make_unique<TSSWindow>(Bundle(), QString::fromStdString(file), args);
    BeforeCreate(*w);
    w->FormCreate();
    AfterCreate(*w);
    return w;
  }
  std::unique_ptr<TSSWindow> Start(const PackageContent& c, QStringList args = {"/s"}) {
    return Start(WriteShow(c, showName), std::move(args));
  }

  // What the window is made with; a fixture may add fakes of its own.
  virtual Platform Bundle() { return fake.Bundle(); }
  virtual void BeforeCreate(TSSWindow&) {}
  virtual void AfterCreate(TSSWindow&) {}

  TempDir dir;
  FakePlatform fake;
  // The file name Start(PackageContent) writes.
  std::string showName = "show.scr";
};

}  // namespace saver::test
