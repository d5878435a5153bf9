// The package tool's two formats: a JSON manifest that describes a package
// (read into PackageContent), and the JSON dump of a package read back. A
// dump uses the manifest's field names, so it reads as a manifest too.
#pragma once

#include <stdexcept>
#include <string>

#include "package/package_reader.h"
#include "package/package_writer.h"

namespace saver {

class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The header a manifest starts from: a working show with every exit
// condition on, all effects, five seconds per item.
PackageHeader DefaultManifestHeader();

// Reads the manifest; files are named relative to its folder. `defaultTitle`
// is used when the manifest gives none. Throws ManifestError.
PackageContent LoadManifest(const std::string& path, const std::string& defaultTitle);
PackageContent ParseManifest(const std::string& json, const std::string& baseDir,
                             const std::string& defaultTitle);

// Header, strings, section positions and records as indented JSON.
std::string DumpPackageJson(const Package& package);

}  // namespace saver
