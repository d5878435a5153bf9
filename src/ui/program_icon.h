// Pictures the program draws itself: its icon, the glyphs of the playlist
// editor's picture buttons and the two sample pictures of the effect preview.
#pragma once

#include <QIcon>
#include <QImage>

namespace saver {

// A framed landscape slide with a second slide behind it.
QImage ProgramIconImage(int size);
QIcon ProgramIcon();

enum class Glyph { Up, Down, Play, Stop };
QIcon GlyphIcon(Glyph glyph);

// The effect preview's samples, 119 x 95: 1 a sunset over the sea,
// 2 a summer meadow under a blue sky.
inline constexpr int kSampleWidth = 119;
inline constexpr int kSampleHeight = 95;
QImage PreviewSample(int which);

}  // namespace saver
