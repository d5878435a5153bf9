// Making a screensaver the desktop's screensaver: the copy under the user's
// data folder (or beside the daemon's own hacks), its entry in the
// `programs:` list of ~/.xscreensaver, and its settings-dialog description.
#pragma once

#include <ostream>
#include <string>

#include "install_files.h"

namespace saver {

// The settings-dialog description of a system-wide hack: title, about text
// and the hack-mode options as two sliders, a choice and a check box.
std::string HackConfigXml(const std::string& fileName, const std::string& label,
                          const std::string& latin1About, int secondsPerItem, int effectSpeed);

// Where things go. `home` is $HOME; `destDir` prefixes the system folders
// (empty for the real ones); `player` is the bare player used for files that
// are not Linux programs.
struct InstallPlaces {
  std::string home;
  std::string destDir;
  std::string player;
  // Replace another show's copy (or a link) at the copy's place.
  bool force = false;
};

// `saver-pack install SHOW [--system]` and `saver-pack uninstall NAME
// [--system]`. They report what they did on `out`; failures throw.
void InstallUser(const std::string& show, const InstallPlaces& places, std::ostream& out);
void UninstallUser(const std::string& name, const InstallPlaces& places, std::ostream& out);
void InstallSystem(const std::string& show, const InstallPlaces& places, std::ostream& out);
void UninstallSystem(const std::string& name, const InstallPlaces& places, std::ostream& out);

// Where `install` puts a show for the user and the label it lists it under
// (reads the show's package; throws as `install` does), and where the copy
// of a NAME given to `uninstall` is.
struct UserInstall {
  std::string label, path;
};
UserInstall UserInstallOf(const std::string& show, const InstallPlaces& places);
std::string UserInstallPath(const std::string& name, const InstallPlaces& places);

}  // namespace saver
