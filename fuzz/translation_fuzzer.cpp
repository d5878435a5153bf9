// The caption translation table on arbitrary text: built for the program's
// section, then asked for captions of the program and for the table's own
// keys (a key's "#13" stands for a line break in the caption).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "package/translation.h"

using namespace saver;

namespace {

std::string Decoded(std::string_view key) {
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    if (key.substr(i, 3) == "#13") {
      out += "\r\n";
      i += 2;
    } else {
      out += key[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  BuildTranslationTable(text, kTranslationSection);
  for (std::string_view caption : {"Close", "Settings", "Line one\r\nline two", "", "="})
    static_cast<void>(Translate(caption));
  // Every key line of the text, as the caption it matches.
  size_t asked = 0;
  for (size_t pos = 0; pos < text.size() && asked < 64; ++asked) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos) static_cast<void>(Translate(Decoded(line.substr(0, eq))));
    pos = end + 1;
  }
  // A table of another section leaves a caption of no key as it is.
  const TranslationTable other(text, "Other");
  if (other.size() == 0 && other.Translate("Close") != "Close") std::abort();
  FreeTranslationTable();
  return 0;
}
