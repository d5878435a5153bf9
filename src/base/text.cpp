#include "base/text.h"

namespace saver {

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

QString FromLatin1(std::string_view s) {
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

}  // namespace saver
