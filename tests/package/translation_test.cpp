/*
 * Each row builds the translation table from a text, looks up one caption and compares the result.
 * The table is shared state behind the functions: Translate takes only a caption, so it answers
 * from the latest build. A caption without a match comes back unchanged.
 */
#include "package/translation.h"

#include <gtest/gtest.h>

namespace saver {
namespace {

// A line without an equals sign starts a section, which is why the line X ends Screen Saver. Keys
// must match exactly, including case, spaces and ampersand.
TEST(Translation, LookupRules) {
  const struct {
    const char* name;
    const char* text;
    const char* caption;
    const char* expected;
  } cases[] = {
      {"empty table", "", "General", "General"},
      {"no Screen Saver section", "Other\r\nGeneral=Allgemein", "General", "General"},
      {"entries before any section", "General=Allgemein\r\nScreen Saver", "General", "General"},
      {"taken from the section", "Screen Saver\r\nGeneral=Allgemein", "General", "Allgemein"},
      {"section name is case-sensitive", "screen saver\r\nGeneral=Allgemein", "General", "General"},
      {"section name is not trimmed", "Screen Saver \r\nGeneral=Allgemein", "General", "General"},
      {"a later section ends it", "Screen Saver\nX\nGeneral=Allgemein", "General", "General"},
      {"LF and CR line ends", "Screen Saver\rA=1\nGeneral=Allgemein", "General", "Allgemein"},
      {"first = splits, value keeps the rest", "Screen Saver\r\nA=b=c", "A", "b=c"},
      {"first duplicate wins", "Screen Saver\r\nClose=One\r\nClose=Two", "Close", "One"},
      {"lookup is case-sensitive", "Screen Saver\r\n&mute sounds=Stumm", "&Mute sounds",
       "&Mute sounds"},
      {"ampersand is part of the key", "Screen Saver\r\n&Mute sounds=&Stumm", "&Mute sounds",
       "&Stumm"},
      {"spaces around = belong to key and value", "Screen Saver\r\nClose = Zu", "Close ", " Zu"},
      {"spaces around = do not match the bare key", "Screen Saver\r\nClose = Zu", "Close", "Close"},
      {"#13 in a value is a line break", "Screen Saver\r\nAbout=Line1#13Line2", "About",
       "Line1\r\nLine2"},
      {"a caption's break is spelt #13 in the key", "Screen Saver\r\nA#13B=ok", "A\r\nB", "ok"},
      {"empty value", "Screen Saver\r\nClose=", "Close", ""},
  };
  for (const auto& k : cases) {
    // No free between rows: a build must replace the table before it, or entries such as Close
    // would leak into later rows.
    BuildTranslationTable(k.text, kTranslationSection);
    EXPECT_EQ(Translate(k.caption), k.expected) << k.name;
  }
  // Leaves no table behind for other tests.
  FreeTranslationTable();
  EXPECT_EQ(Translate("General"), "General");
}

}  // namespace
}  // namespace saver
