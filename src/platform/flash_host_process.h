// Flash on Linux: the players are views onto one saver-flash process, started
// with the first player and reused for every movie. The process draws into a
// window of its own that is made a child of the display panel's window; a
// crash there ends the movie, never the show.
#pragma once

#include <QString>

#include <memory>

#include "platform/flash_host.h"

namespace saver {

// Where saver-flash is: $SAVER_FLASH_HOST, beside the running program, in
// the installed programs' folder, then the search path. Empty when nowhere.
QString FindFlashHostProgram();

// The factory for `program`. A player can be made while the process runs;
// the first one starts it and waits (at most `startTimeoutMs`) for it to
// answer. A process that died is started again for the next player.
std::shared_ptr<FlashHostFactory> MakeProcessFlashHostFactory(const QString& program,
                                                              int startTimeoutMs = 60000);

}  // namespace saver
