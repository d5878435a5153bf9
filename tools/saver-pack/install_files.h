// What the installer and the importer share: their errors, the safe names of
// an installed show, and files written whole or not at all.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

class QString;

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
// The same for a text already decoded (a file name, a NAME of uninstall).
std::string HackLabelOf(const QString& text);
// The file name of the copy (and of its <name>.xml): lower-case ASCII
// letters, digits and "-_.+" only, never starting with a dot or a dash.
std::string HackFileName(std::string_view label);

// The command word for a program path: as it is, or in single quotes when
// it holds characters the daemon would split or interpret. Throws
// InstallError for a path that cannot be written in the list at all.
std::string HackCommandWord(const std::string& path);

// The whole file; throws InstallError.
std::string ReadText(const std::string& path);
// The message for a write that failed with errno `err`.
std::string WriteFailure(const std::string& path, int err);

// Writes a new temporary file beside `path` and renames it into place, so a
// failure never leaves a partial file and a symbolic link at `path` is
// replaced by the file, never written through. Only with `followLink` (the
// user's ~/.xscreensaver, which a dotfile manager may keep as a link) is a
// link's target edited instead. Failures throw InstallError.
void WriteAtomically(const std::string& path, const std::function<void(std::ostream&)>& write,
                     mode_t mode, bool followLink = false);
// WriteAtomically of `text`.
void WriteText(const std::string& path, const std::string& text, mode_t mode,
               bool followLink = false);

// The permission bits of `path`, or `fallback` when it cannot be read.
mode_t ModeOf(const std::string& path, mode_t fallback);

// Copies [from, from + n) of a file to the stream in 1 MiB steps.
void CopyRange(const std::string& path, int64_t from, int64_t n, std::ostream& out);

}  // namespace saver
