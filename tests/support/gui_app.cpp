/*
 * Returns the QApplication that already exists, or makes one.
 */
#include "support/gui_app.h"

#include <QApplication>

namespace saver::test {

QApplication& GuiApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // Static, because QApplication keeps references to argc and argv.
  static int argc = 1;
  static char arg0[] = "unit_tests";
  static char* argv[] = {arg0, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return *new QApplication(argc, argv);
}

}  // namespace saver::test
