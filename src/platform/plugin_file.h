// Plug-ins of this build: shared objects that alone link a stack of
// libraries only some shows need, opened the first time a show needs them.
#pragma once

#include <string>
#include <vector>

namespace saver {

// Where the plug-in file `name` may lie, in the order looked at: in the build
// tree (`built`, its full path there) for a player built to run from it, then
// in the installed tree. Both are fixed when the player is built: a
// screensaver is a copy of the player anywhere, and nothing beside it (say,
// in a downloads folder) is ever loaded.
std::vector<std::string> PluginPlaces(const std::string& name, const std::string& built);

// The entry point `entry` of the first of `places` that holds a plug-in
// whose `versionSymbol` answers `version`; null when none does. The plug-in
// stays loaded.
void* OpenPlugin(const std::vector<std::string>& places, const char* versionSymbol, int version,
                 const char* entry);

}  // namespace saver
