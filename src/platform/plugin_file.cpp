#include "platform/plugin_file.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace saver {

std::vector<std::string> PluginPlaces(const std::string& name, const std::string& built) {
  std::vector<std::string> places;
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    const std::filesystem::path dir =
        std::filesystem::path(std::string(self, size_t(n))).parent_path();
    places.push_back((dir / name).string());
    places.push_back((dir / SAVER_PLUGIN_DIR_FROM_BIN / name).lexically_normal().string());
  }
  places.push_back(built);
  places.push_back((std::filesystem::path(SAVER_PLUGIN_DIR_INSTALLED) / name).string());
  return places;
}

void* OpenPlugin(const std::vector<std::string>& places, const char* versionSymbol, int version,
                 const char* entry) {
  using VersionFn = int (*)();
  for (const std::string& place : places) {
    std::error_code ec;
    if (!std::filesystem::exists(place, ec)) continue;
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
