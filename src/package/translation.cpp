/*
 * Parses the "key=value" lines of one section into parallel lists and looks captions up in them in
 * order. The free functions share one program-wide table, which BuildTranslationTable replaces and
 * FreeTranslationTable drops. Without a table, Translate hands the caption back.
 */
#include "package/translation.h"

#include <memory>

namespace saver {
namespace {

constexpr std::string_view kBreakCode = "#13";
constexpr std::string_view kCrLf = "\r\n";

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  // Goes on behind each hit, so inserted text is not searched again; from must not be empty, or
  // pos would stand still.
  for (size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(s.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(s.substr(pos));
  return out;
}

std::unique_ptr<TranslationTable> table;

}  // namespace

TranslationTable::TranslationTable(std::string_view text, std::string_view section) {
  std::string_view current;
  bool inSection = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    // Lines end at CR LF, CR or LF.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      pos = end + 2;
    else
      pos = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      // Any line without '=' is taken as a section name, a blank one too, so a blank line ends the
      // wanted section.
      current = line;
      inSection = current == section;
    } else if (inSection) {
      keys_.emplace_back(line.substr(0, eq));
      values_.emplace_back(line.substr(eq + 1));
    }
  }
}

std::string TranslationTable::Translate(std::string_view caption) const {
  // Keys are kept with the break code, so a caption of "A", CR LF, "B" is looked up as "A#13B";
  // breaks in the value are turned back on return.
  const std::string coded = ReplaceAll(caption, kCrLf, kBreakCode);
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == coded) return ReplaceAll(values_[i], kBreakCode, kCrLf);
  return std::string(caption);
}

void BuildTranslationTable(std::string_view text, std::string_view section) {
  table = std::make_unique<TranslationTable>(text, section);
}

std::string Translate(std::string_view caption) {
  return table ? table->Translate(caption) : std::string(caption);
}

void FreeTranslationTable() { table.reset(); }

}  // namespace saver
