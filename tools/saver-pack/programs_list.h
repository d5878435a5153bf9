// The `programs:` list of a ~/.xscreensaver file: our entry added, updated,
// found and removed with every other byte of the file as it was.
#pragma once

#include <optional>
#include <string>

namespace saver {

// One `programs:` entry for the program, without the line's ending:
//   "Label"  /path/to/program --root
std::string ProgramsEntry(const std::string& label, const std::string& program);

// Adding or updating our entry in the text of a ~/.xscreensaver file. Every
// byte outside our entry stays; where the list ends on a line that does not
// continue, that line gets the continuation our new line needs.
struct ProgramsEdit {
  std::string text;
  int index = -1;        // our entry's place in the list, counted from 0
  bool updated = false;  // the entry was there already
};
ProgramsEdit AddToPrograms(const std::string& file, const std::string& label,
                           const std::string& program);

// Our entry's label, when the text has an entry that runs `program`.
std::optional<std::string> FindInPrograms(const std::string& file, const std::string& program);

// The text without our entry; nullopt when it has none.
std::optional<std::string> RemoveFromPrograms(const std::string& file, const std::string& program);

// The ~/.xscreensaver made when there is none.
std::string MinimalXScreenSaverFile(const std::string& label, const std::string& program);

}  // namespace saver
