// Full-screen pixel work shared out over worker threads by bands of rows.
#pragma once

#include <cstdint>
#include <functional>

namespace saver {

// Calls rows(from, to) on bands covering [top, bottom), in parallel when the
// work is at least minPixels (width * rows); bands no worker has taken yet
// run on the calling thread, so this never waits for busy workers. The bands
// must write disjoint memory.
void SplitRows(int32_t top, int32_t bottom, int64_t width, int64_t minPixels,
               const std::function<void(int32_t from, int32_t to)>& rows);

}  // namespace saver
