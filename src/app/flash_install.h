// Start-up when the package carries a Flash section but no Flash player can
// be made: one install attempt, then the window is created again, and if
// that fails too the program ends with its message.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace saver {

class TSSWindow;

inline constexpr const char* kFlashNotFoundText = "Unable to find Macromedia Shockwave Flash.";
inline constexpr const char* kFlashNotRegisteredText =
    "Unable to register Macromedia Shockwave Flash.";

// Registers the Flash control carried in the package of `file` (empty: the
// running program's file). This build never writes or loads a library taken
// from a package, so nothing is ever registered: the result is false.
bool InstallFlashControl(const QString& file, bool showErrors, MessageBoxes& messages);

// Creates the main window and runs its creation; a missing Flash player
// gets one install attempt and a second creation. The result is null when
// the program is to end, any message already shown.
std::unique_ptr<TSSWindow> CreateMainWindow(const Platform& platform, const QString& programFile,
                                            const QStringList& arguments,
                                            const std::function<void()>& onClosed);

}  // namespace saver
