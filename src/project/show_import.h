// An existing screensaver opened as a project: its package read back, every
// entry written out as a file, every header, record and string field kept.
#pragma once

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

// Reads the package at the end of `screensaver` (ours, one built for
// Windows, any file that carries one) and extracts each section and entry
// into `entryFolder` (made when missing; files of the same names are
// replaced). The show names those files. Throws ShowImportError.
ShowContent ImportScreensaver(const std::string& screensaver, const std::string& entryFolder);

}  // namespace saver
