/*
 * Builds translated captions with plain line feeds, and the dialog font.
 */
#include "ui/ui_text.h"

#include "package/translation.h"

namespace saver {

QString Tr(std::string_view english) {
  QString s = FromLatin1(Translate(english));
  s.replace("\r\n", "\n");
  return s;
}

QFont DialogFont() {
  QFont f;
  f.setFamilies(QStringList{"Tahoma", "Nimbus Sans", "Liberation Sans", "DejaVu Sans"});
  // Pixels rather than points keep the size independent of screen DPI.
  f.setPixelSize(11);
  return f;
}

}  // namespace saver
