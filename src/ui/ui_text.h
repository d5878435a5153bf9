// Captions as the windows show them: package text is Latin-1, and a
// translated line break (CR LF) is a plain line feed on a widget.
#pragma once

#include <QFont>
#include <QStringList>
#include <QString>

#include <string>
#include <string_view>

#include "base/text.h"

namespace saver {

// Translate(english) as a widget caption.
QString Tr(std::string_view english);
// The dialogs' face: Tahoma where it exists, else a close match, 11 pixels.
QFont DialogFont();

}  // namespace saver
