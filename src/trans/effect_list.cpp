/*
 * Ties the list of effects to its stored form: position k in the names and in the checks is effect
 * k + 1, and a selection is a string of such numbers held as characters. SelectionToString and
 * SelectionFromString convert between checks and string for editing. RandomEffect and CalmEffect
 * read the string directly and return an effect number, with 0 left free to mean no effect.
 */
#include "trans/effect_list.h"

#include <algorithm>

namespace saver {

// The order is part of the stored format: selections hold only numbers, so inserting, removing or
// moving a name would change what existing selections mean. New names can go only at the end,
// together with a larger kEffectCount. "Crossfade" stands at position 114, which makes it effect
// 115, and kCrossfadeEffect has to follow if it moves. Too many names fail to compile, but too few
// would silently leave empty ones at the end. The extern declaration in the header gives this
// const array external linkage.
const std::array<std::string_view, kEffectCount> kEffectNames = {
    "Slide From Up Left",
    "Slide From Up Right",
    "Slide From Bottom Right",
    "Slide From Bottom Left",
    "Slide From Left",
    "Slide From Right",
    "Slide From Bottom",
    "Slide From Up",
    "Door Close",
    "Door Open",
    "Close From Corners",
    "Iris Close",
    "Sliding Jaws Vertical",
    "Falling Columns",
    "Sliding Jaws Horizontal",
    "Sliding Columns",
    "Vertical Two Part Slide",
    "Horizontal Two Part Slide",
    "Sliding Columns From Sides",
    "Sliding Columns From Up & Bottom",
    "Blinds Slide Right",
    "Blinds Slide Left",
    "Unfold From Left",
    "Unfold From Right",
    "Unfold From Up",
    "Unfold From Bottom",
    "Unfold From Up Left",
    "Unfold From Up Right",
    "Unfold From Bottom Right",
    "Unfold From Bottom Left",
    "Unfold From Both Sides",
    "Unfold From Middle To Sides",
    "Unfold From All Corners",
    "Unfolding Iris",
    "Unfolding Vertical Jaws",
    "Unfolding Falling Columns",
    "Unfolding Horizontal Jaws",
    "Unfolding Horizontal Columns",
    "Vertical Two Part Unfold",
    "Horizontal Two Part Unfold",
    "Unfolding Columns Horizontally",
    "Unfolding Columns Vertically",
    "Vertical Lines From Sides",
    "Horizontal Lines From Up & Bottom",
    "Vertical Lines From Left & Back",
    "Horizontal Lines From Up & Back",
    "Horizontal Lines From Left",
    "Horizontal Lines From Right",
    "Horizontal Lines From Left & Back",
    "Horizontal Lines From Right & Back",
    "Horizontal Lines From Both Sides",
    "Vertical Lines From Up",
    "Vertical Lines From Bottom",
    "Vertical Lines From Up & Back",
    "Vertical Lines From Bottom & Back",
    "Vertical Lines From Up & Bottom",
    "Cross Lines From Bottom Left",
    "Cross Lines From Up Left",
    "Cross Lines From Bottom Right",
    "Cross Lines From Up Right",
    "Sweep From Left",
    "Sweep From Up",
    "Download From Left",
    "Download From Up",
    "Line Drop From Right",
    "Line Drop From Left",
    "Line Drop From Bottom",
    "Line Drop From Up",
    "Box Out",
    "Box In",
    "Ellipse Out",
    "Ellipse In",
    "Ellipse From Left",
    "Ellipse From Right",
    "Ellipse From Up",
    "Ellipse From Bottom",
    "Diagonal Unfold From Up Left",
    "Diagonal Unfold From Up Right",
    "Diagonal Unfold From Bottom Right",
    "Diagonal Unfold From Bottom Left",
    "Propeller Clockwise",
    "Propeller Counter-Clockwise",
    "Clock",
    "Clock Counter-Clockwise",
    "Chaos Star",
    "Window Washer",
    "Triangles",
    "Quarter Clock To Bottom Right",
    "Quarter Clock To Up Left",
    "Quarter Clock To Up Left",
    "Quarter Clock To Bottom Left",
    "Diamond In",
    "Diamond Out",
    "Diagonal Unfold From Corners 1",
    "Diagonal Unfold From Corners 2",
    "Random Horizontal Lines",
    "Random Vertical Lines",
    "Random Rectangles",
    "Random Ellipses",
    "Random Large Ellipses",
    "Sweep From Inside Out",
    "Sweep From Outside In",
    "Zoom In",
    "Zoom From Up Left",
    "Zoom From Up Right",
    "Zoom From Bottom Left",
    "Zoom From Bottom Right",
    "Zoom From Left",
    "Zoom From Up",
    "Zoom From Right",
    "Zoom From Bottom",
    "Zoom Door Close Horizontal",
    "Zoom Door Close Vertical",
    "Quattro Zoom In",
    "Crossfade",
    "Fade To Black",
    "Fade Unfold From Left",
    "Fade Unfold From Right",
    "Fade Unfold From Up",
    "Fade Unfold From Bottom",
};

// Checks 0 and 2 give a string of two characters with codes 1 and 3. Since numbering starts at 1,
// no zero character occurs, and the highest code, 120, fits even a signed char. Many of the codes
// are control characters, so the string is not meant for display. A list shorter than 120 counts
// as unchecked from its end on.
std::string SelectionToString(const std::vector<bool>& checks) {
  std::string s;
  const size_t n = std::min(checks.size(), size_t(kEffectCount));
  for (size_t k = 0; k < n; ++k)
    if (checks[k]) s.push_back(char(k + 1));
  return s;
}

// Order and repeats are lost on the way: codes 3, 1, 3 set checks 0 and 2, and SelectionToString
// turns these back into codes 1, 3.
std::vector<bool> SelectionFromString(std::string_view selection) {
  std::vector<bool> checks(kEffectCount, false);
  for (char c : selection) {
    const int code = static_cast<unsigned char>(c);
    if (code >= 1 && code <= kEffectCount) checks[code - 1] = true;
  }
  return checks;
}

int32_t RandomEffect(std::string_view selection, const RandomBelow& random) {
  if (selection.empty()) return 0;
  // The draw picks a position, and the character there is the effect number. With codes 5, 5, 9,
  // effect 5 comes up two times in three. The cast to unsigned char keeps codes above 127 from
  // turning negative where char is signed. An empty string has returned already, as it has no
  // position to draw.
  return static_cast<unsigned char>(selection[random(int32_t(selection.size()))]);
}

// Looks only at whether anything is selected: codes 5 and 9 give 115, as does any other non-empty
// string.
int32_t CalmEffect(std::string_view selection) { return selection.empty() ? 0 : kCrossfadeEffect; }

}  // namespace saver
