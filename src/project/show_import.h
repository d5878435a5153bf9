// An existing screensaver opened as a project: its package read back, every
// entry written out as a file, every header, record and string field kept.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "project/show_content.h"

namespace saver {

class ShowImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a screensaver's project goes: beside it, "NAME.json" and the folder
// "NAME-files" for its entries.
struct ProjectPlaces {
  std::string projectFile;
  std::string entryFolder;
};
ProjectPlaces PlacesBeside(const std::string& screensaver);
// Whether the project file or the entry folder is there already (as
// anything: a file, a folder, a link).
bool PlacesTaken(const ProjectPlaces& places);
// In `folder`, the first of NAME, NAME-2, NAME-3, ... whose project file
// and entry folder are both free. With `claim`, that entry folder is made
// (so that no other import takes the name), and nothing is returned when
// the folder cannot be written. Throws ShowImportError when no name is free.
std::optional<ProjectPlaces> FreePlacesIn(const std::string& folder, const std::string& screensaver,
                                          bool claim);
// Where a screensaver's project goes when its own folder cannot be written:
// the user's documents folder, or the home folder when there is none.
std::string FallbackProjectFolder();
// Whether `file` carries a package that can be read (a screensaver).
bool CarriesPackage(const std::string& file);

// Reads the package at the end of `screensaver` (ours, one built for
// Windows, any file that carries one) and extracts each section and entry
// into `entryFolder` (made when missing; files of the same names are
// replaced: ShowProject::Import gives it an empty one). The show names those
// files. Throws ShowImportError.
ShowContent ImportScreensaver(const std::string& screensaver, const std::string& entryFolder);

}  // namespace saver
