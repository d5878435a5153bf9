// Feeds arbitrary bytes to one metafile converter (WMF or EMF, chosen at
// build time) and draws whatever it accepts, small and at its own size when
// that is small too.
#include <cstddef>
#include <cstdint>

#include <QGuiApplication>

#include "platform/isolated_work.h"
#include "slideshow/metafile.h"
#include "slideshow/metafile_plugin.h"

using namespace saver;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Text in a drawing needs fonts, and fonts need the application.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  // The converter runs here rather than in a worker process: the fuzzer
  // then sees its faults, and a fork per input would cap it near 50 runs a
  // second under the sanitizers.
  RunJobsInProcess(true);
  UseMetafileCode(&LinkedMetafileCode());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef FUZZ_EMF
  const MetafileDrawing d = ConvertEmf(data, size);
#else
  const MetafileDrawing d = ConvertWmf(data, size);
#endif
  if (d.size.isEmpty()) return 0;
  RenderMetafile(d, QSize(64, 48));
  if (d.size.width() <= 256 && d.size.height() <= 256) RenderMetafile(d, d.size);
  return 0;
}
