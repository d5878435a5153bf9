// The random source every chooser takes, so tests can fix the choices.
#pragma once

#include <cstdint>
#include <functional>

namespace saver {

// Uniform integer in [0, n) for n > 0.
using RandomBelow = std::function<int32_t(int32_t n)>;

}  // namespace saver
