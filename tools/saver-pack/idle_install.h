// A show started by the player's own idle watcher (`SHOW --on-idle
// SECONDS`), which the session starts through an XDG autostart entry; sway
// and Hyprland users add one line to their configuration instead.
#pragma once

#include <ostream>
#include <string>

#include "hack_install.h"

namespace saver {

// SECONDS of --on-idle: a whole number from 1 to kMaxIdleSeconds, digits
// only. Throws InstallError otherwise.
inline constexpr int kMaxIdleSeconds = 2147483;  // milliseconds still fit an int
int ParseIdleSeconds(const std::string& text);

// One argument of a desktop entry's Exec value: in double quotes with the
// quoting escapes when it holds a reserved character, `%` doubled, then
// written with the escapes of a string value.
std::string DesktopExecArgument(const std::string& argument);

// The autostart entry that runs `program --on-idle seconds`.
std::string AutostartEntry(const std::string& label, const std::string& program, int seconds);

// $XDG_CONFIG_HOME/autostart when that is an absolute folder, else
// ~/.config/autostart.
std::string AutostartDir(const InstallPlaces& places);

// `saver-pack install SHOW --on-idle SECONDS`: the install of InstallUser,
// then the autostart entry <name>.desktop; prints the sway and Hyprland
// lines. A bad SECONDS throws before anything is written.
void InstallUserOnIdle(const std::string& show, const std::string& seconds,
                       const InstallPlaces& places, std::ostream& out);

// `saver-pack uninstall NAME`: UninstallUser, and the autostart entry the
// install made, when there is one.
void UninstallUserAndAutostart(const std::string& name, const InstallPlaces& places,
                               std::ostream& out);

}  // namespace saver
