// The entry points of the media plug-in (saver-media.so), the one place that
// links the media libraries. The program finds them with dlsym; the version
// guards against a plug-in of another build.
#pragma once

#include "platform/media_player.h"

namespace saver {
constexpr int kMediaPluginVersion = 1;
}

extern "C" {
using SaverMediaPluginVersionFn = int (*)();
using SaverMakeMediaPlayersFn = saver::MediaPlayerFactory* (*)(bool nullOutputs, bool renderVideo);
}
