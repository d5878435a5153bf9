/*
 * Lists the fixed paths where a plug-in may lie, then loads the first one that exports both wanted
 * symbols and answers the expected version, passing over candidates that fail.
 */
#include "platform/plugin_file.h"

#include <dlfcn.h>

#include <filesystem>

namespace saver {

std::vector<std::string> PluginPlaces(const std::string& name, const std::string& built) {
  std::vector<std::string> places;
#if SAVER_HELPERS_FROM_BUILD
  places.push_back(built);
#else
  (void)built;
#endif
  places.push_back((std::filesystem::path(SAVER_PLUGIN_DIR_INSTALLED) / name).string());
  return places;
}

void* OpenPlugin(const std::vector<std::string>& places, const char* versionSymbol, int version,
                 const char* entry) {
  using VersionFn = int (*)();
  for (const std::string& place : places) {
    std::error_code ec;
    if (!std::filesystem::exists(place, ec)) continue;
    // RTLD_NOW makes a plug-in with unresolved functions fail here, so the next place is tried,
    // instead of in mid-show.
    void* lib = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) continue;
    auto answer = reinterpret_cast<VersionFn>(dlsym(lib, versionSymbol));
    void* found = dlsym(lib, entry);
    if (answer && found && answer() == version) return found;  // stays loaded
    dlclose(lib);
  }
  return nullptr;
}

}  // namespace saver
