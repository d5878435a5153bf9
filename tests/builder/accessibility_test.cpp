// The builder's window as a screen reader reaches it: every control a user
// can tab to says what it is, and every field is tied to its label. (Not
// every label has a mnemonic: the show has more fields than letters.)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <set>
#include <string>

#include "builder_window.h"
#include "package/package_writer.h"
#include "support/gui_app.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Parts of a composite control (a spin box's line edit, a combo box's list)
// are named by the control itself.
bool PartOfAnotherControl(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QAbstractItemView*>(p))
      return true;
  return false;
}

bool TakesText(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

std::string Describe(const QWidget* w) {
  return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'";
}

TEST(BuilderAccessibility, EveryControlHasANameAndEveryFieldALabel) {
  test::GuiApp();
  QStandardPaths::setTestModeEnabled(true);
  test::TempDir dir;
  const std::string player = dir.File("player");
  WriteFileBytes(player, test::FakePlayerBytes(4000));
  auto window = std::make_unique<BuilderWindow>(player);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  std::set<const QWidget*> buddies;
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->buddy()) continue;
    buddies.insert(label->buddy());
  }

  int controls = 0;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (!(w->focusPolicy() & Qt::TabFocus) || PartOfAnotherControl(w) ||
        qobject_cast<const QScrollBar*>(w) || qobject_cast<const QTabBar*>(w) ||
        qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w))
      continue;
    ++controls;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    ASSERT_NE(a, nullptr) << Describe(w);
    EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << Describe(w) << " has no name";
    if (TakesText(w)) {
      EXPECT_TRUE(buddies.count(w)) << Describe(w) << " has no label";
    }
  }
  EXPECT_GT(controls, 3) << "the walk found the window's controls";

  // Every menu command has a name a screen reader says, without the mnemonic's &.
  for (const QAction* action : window->findChildren<QAction*>()) {
    if (action->isSeparator() || action->menu()) continue;
    EXPECT_FALSE(action->text().remove('&').trimmed().isEmpty())
        << action->objectName().toStdString();
  }

  window.reset();
  QStandardPaths::setTestModeEnabled(false);
}

}  // namespace
}  // namespace saver
