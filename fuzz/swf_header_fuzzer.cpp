// The movie header reader (frame size, stored or zlib-compressed) on
// arbitrary bytes, and the panel placement the size feeds for every size
// mode on two screens.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "slideshow/flash_item.h"
#include "slideshow/placement.h"

using namespace saver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const std::optional<SwfFrameSize> frame = ReadSwfFrameSize(in);
  if (!frame) return 0;
  if (frame->width < 0 || frame->height < 0) std::abort();  // unsigned twips / 20
  fuzz::CountingRandom random;
  for (int32_t mode = 0; mode <= 5; ++mode) {
    for (auto [sw, sh] : {std::pair{1920, 1080}, std::pair{640, 480}}) {
      const PanelBounds b = PlaceDisplayPanel(mode, IntRect{0, 0, frame->width, frame->height}, sw,
                                              sh, std::ref(random));
      // Fitting and shrinking modes keep the panel on the screen.
      if ((mode == 0 || mode == 4 || mode == 5) && (b.width > sw + 1 || b.height > sh + 1))
        std::abort();
    }
  }
  return 0;
}
