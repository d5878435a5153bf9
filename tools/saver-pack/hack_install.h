// Making a screensaver the desktop's screensaver: the copy under the user's
// data folder (or beside the daemon's own hacks), its entry in the
// `programs:` list of ~/.xscreensaver, its settings-dialog description, and
// moving a package found at the end of any file onto our player.
#pragma once

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace saver {

class InstallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file holds no package the player could read; what() is the player's
// own failure text for that case.
class NoPackageError : public InstallError {
 public:
  using InstallError::InstallError;
};

// The name shown in the daemon's list: a package title (Latin-1) as UTF-8
// with no quote, backslash, slash or control character and no leading dot,
// so it fits between the quotes of a `programs:` entry and in a file name.
std::string HackLabel(std::string_view latin1Title);
// The file name of the copy (and of its <name>.xml): lower-case ASCII
// letters, digits and "-_.+" only, never starting with a dot or a dash.
std::string HackFileName(std::string_view label);

// The command word for a program path: as it is, or in single quotes when
// it holds characters the daemon would split or interpret. Throws
// InstallError for a path that cannot be written in the list at all.
std::string HackCommandWord(const std::string& path);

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
// Writes `text` through a new file beside `path` renamed into place: never a
// partial file, and a symbolic link at `path` is replaced, not written
// through (with `followLink`, its target is edited instead).
void WriteText(const std::string& path, const std::string& text, mode_t mode,
               bool followLink = false);
std::string UserInstallPath(const std::string& name, const InstallPlaces& places);

// `saver-pack import`: `output` becomes the bare part of `player` followed
// by the package found at the end of `source`. Throws NoPackageError for a
// source without a readable package; no output file is left on any failure.
void ImportPackage(const std::string& source, const std::string& player, const std::string& output);

}  // namespace saver
