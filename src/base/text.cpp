/*
 * Helpers that return a converted copy; letters are tested by fixed ASCII ranges, so the locale
 * plays no part.
 */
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

// "../x" comes out as "..x".
std::string SanitizeExtension(std::string_view ext) {
  std::string out;
  for (char c : ext)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')
      out += c;
  return out;
}

}  // namespace saver
