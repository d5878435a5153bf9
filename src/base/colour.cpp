/*
 * Turns a package colour into a QColor: 0x000000FF gives pure red.
 */
#include "base/colour.h"

namespace saver {

QColor ColorFromRef(uint32_t ref) {
  if ((ref >> 24) == 0x80) return Qt::black;
  return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

}  // namespace saver
