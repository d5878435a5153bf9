// The movie's frame size from its header, stored and compressed.
#include <gtest/gtest.h>

#include <sstream>

#include "package/package_writer.h"
#include "slideshow/flash_item.h"
#include "support/swf_writer.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Each movie is read by path and from a stream, and both must give the same answer. A header that
// can't be read gives nullopt, which differs from a valid 0 x 0 frame.
TEST(ReadSwfFrameSize, ReadsTheFrameRectangleOfStoredAndCompressedMovies) {
  struct Case {
    const char* name;
    Bytes file;
    std::optional<SwfFrameSize> expected;
  };
  // Sizes are passed in twips, 20 to a pixel: 550 * 20 = 11000 still fits a signed 15-bit field,
  // whose maximum is 16383.
  const Bytes stored = test::SwfBytes(15, 550 * 20, 400 * 20);
  const Bytes packed = test::SwfBytes(15, 550 * 20, 400 * 20, true);
  // At Nbits 31 the rectangle takes 5 + 4 * 31 = 129 bits, so 17 bytes; after the 8 header bytes
  // that makes 25.
  const Case cases[] = {
      {"Nbits 15, 550 x 400", stored, SwfFrameSize{550, 400}},
      {"the same movie compressed", packed, SwfFrameSize{550, 400}},
      // Twips are truncated to pixels; the widest fields still fit the 17 bytes.
      {"Nbits 31, truncated twips", test::SwfBytes(31, 1'000'019, 39), SwfFrameSize{50'000, 1}},
      {"Nbits 0", test::SwfBytes(0, 0, 0), SwfFrameSize{0, 0}},
      {"shorter than 25 bytes", Bytes(stored.begin(), stored.begin() + 24), std::nullopt},
      {"compressed stream cut short", Bytes(packed.begin(), packed.begin() + 12), std::nullopt},
      {"empty", Bytes{}, std::nullopt},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    // All cases share this path, so each write must replace the previous movie completely.
    const std::string path = dir.File("movie.swf");
    WriteFileBytes(path, c.file);
    EXPECT_EQ(ReadSwfFrameSize(path), c.expected) << c.name;
    // Building the string from iterators keeps zero bytes, which a C string would end at.
    std::istringstream in(std::string(c.file.begin(), c.file.end()));
    EXPECT_EQ(ReadSwfFrameSize(in), c.expected) << c.name << " (from a stream)";
  }
  EXPECT_EQ(ReadSwfFrameSize(dir.File("missing.swf")), std::nullopt);
}

}  // namespace
}  // namespace saver
