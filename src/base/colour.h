// The package's colour values: 0x00BBGGRR, with 0x80 in the top byte for a
// system colour (drawn black: there is no system palette here).
#pragma once

#include <QColor>

#include <cstdint>

namespace saver {

QColor ColorFromRef(uint32_t ref);

}  // namespace saver
