// The builder's window for a test, shown and active offscreen, with Qt's own
// file dialogs so that the test can type into them; and the keys as the
// user types them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "builder_window.h"
#include "support/gui_app.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace saver::test {

class BuilderTestWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiApp();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    WriteFileBytes(player, FakePlayerBytes(4000));
    window = std::make_unique<BuilderWindow>(player);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    if (window) {
      EXPECT_TRUE(WaitFor([&] { return !window->Building(); }));
    }
    window.reset();
    // The whole process's: put back for the tests after these.
    QStandardPaths::setTestModeEnabled(false);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
  }

  template <typename Widget>
  Widget* Find(const char* name) {
    auto* w = window->findChild<Widget*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Answers the next file dialog by typing `text` into its name field.
  void TypeIntoNextDialog(const QString& text) {
    QTimer::singleShot(0, [text] {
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
      name->setCompleter(nullptr);
      name->setText(text);
      QTest::keyClick(name, Qt::Key_Return);
    });
  }

  // Keys as typed: to the widget that has the focus.
  void Keys(const QKeySequence& keys) {
    if (!QApplication::activeModalWidget() && QApplication::activeWindow() != window.get()) {
      window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QWidget* focus = QApplication::focusWidget();
    QTest::keySequence(focus ? focus : window.get(), keys);
  }

  TempDir dir;
  std::string player = dir.File("player");
  std::unique_ptr<BuilderWindow> window;
};

}  // namespace saver::test
