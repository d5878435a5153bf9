#include "platform/fake_platform.h"

#include <QWidget>

namespace saver {

bool FakeDesktop::ParentInto(QWidget* window, unsigned long long id) {
  parentedInto = id;
  window->setGeometry(0, 0, parentSize.width(), parentSize.height());
  return true;
}

}  // namespace saver
