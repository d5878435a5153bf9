// The package tool's two formats: a JSON manifest that describes a package
// (read into PackageContent), and the JSON dump of a package read back. A
// dump uses the manifest's field names, so it reads as a manifest too. A
// project is a manifest: read as a ShowContent, its files are named but not
// read, and a show is saved as a manifest again.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "package/package_reader.h"
#include "package/package_writer.h"
#include "project/show_content.h"

namespace saver {

class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The header a manifest starts from: a working show with every exit
// condition on, all effects, five seconds per item.
PackageHeader DefaultManifestHeader();
// What a manifest that sets nothing gives: that header, the title and all
// 120 effects as the default selection.
ShowContent NewShow(const std::string& title);
// The extension a record takes from its file's name: ".JPG" from
// "photo.jpg", cut to `max` characters.
std::string ExtensionFromName(const std::string& file, size_t max);

// Reads the manifest; files are named relative to its folder. `defaultTitle`
// is used when the manifest gives none. Throws ManifestError.
PackageContent LoadManifest(const std::string& path, const std::string& defaultTitle);
PackageContent ParseManifest(const std::string& json, const std::string& baseDir,
                             const std::string& defaultTitle);

// The same reading without the files' bytes: each file is checked to be
// readable and kept as its full path. Throws ManifestError.
ShowContent LoadProject(const std::string& path, const std::string& defaultTitle);
ShowContent ParseProject(const std::string& json, const std::string& baseDir,
                         const std::string& defaultTitle);
// As LoadProject, but a file that cannot be read is kept by its full path
// all the same: the builder opens such a project and lists those files, and
// nothing is made until they are back. Throws ManifestError.
ShowContent LoadProjectAsWritten(const std::string& path, const std::string& defaultTitle);
// The package content the show describes, its files read. Throws ManifestError.
PackageContent ReadShowFiles(const ShowContent& show);

// The show as a manifest that reads back to the same show: every field a
// manifest sets, files named relative to `projectDir`.
std::string ProjectJson(const ShowContent& show, const std::string& projectDir);
// Writes ProjectJson beside `path` and renames it into place. Throws
// ManifestError.
void SaveProject(const ShowContent& show, const std::string& path);

// Header, strings, section positions and records as indented JSON.
std::string DumpPackageJson(const Package& package);

}  // namespace saver
