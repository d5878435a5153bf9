// The caption translation table carried in the package: sections of
// "key=value" lines; only the section asked for is taken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace saver {

inline constexpr std::string_view kTranslationSection = "Screen Saver";

// Builds the program-wide table from Text, taking the entries of Section.
void BuildTranslationTable(std::string_view text, std::string_view section);
// The translated caption, or the caption itself without a table or a match.
std::string Translate(std::string_view caption);
void FreeTranslationTable();

// The same rules on a table object, for callers that keep their own.
class TranslationTable {
 public:
  TranslationTable(std::string_view text, std::string_view section);
  std::string Translate(std::string_view caption) const;
  size_t size() const { return keys_.size(); }

 private:
  std::vector<std::string> keys_, values_;  // parallel; duplicates kept, first wins
};

}  // namespace saver
