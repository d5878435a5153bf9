// The entry points of saver-metafile.so, found by the program with dlsym;
// the version guards against a plug-in of another build.
#include "slideshow/metafile_plugin.h"

extern "C" __attribute__((visibility("default"))) int SaverMetafilePluginVersion() {
  return saver::kMetafilePluginVersion;
}

extern "C" __attribute__((visibility("default"))) const saver::MetafileCode* SaverMetafileCode() {
  return &saver::LinkedMetafileCode();
}
