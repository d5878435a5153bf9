// The player's logging categories. Off below warnings by default; a reason
// for a refused package or a skipped item is logged at info level, shown with
// QT_LOGGING_RULES="saver.*=true".
#pragma once

#include <QLoggingCategory>

namespace saver {

Q_DECLARE_LOGGING_CATEGORY(lcPackage)  // "saver.package": reading the package
Q_DECLARE_LOGGING_CATEGORY(lcLoad)     // "saver.load": unpacking and loading items
Q_DECLARE_LOGGING_CATEGORY(lcSound)    // "saver.sound": unpacking music and item sounds

}  // namespace saver
