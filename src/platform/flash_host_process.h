// Flash on Linux: the players are views onto one saver-flash process, started
// with the first player and reused for every movie. The process draws into a
// window of its own that is made a child of the display panel's window; a
// crash there ends the movie, never the show.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "platform/flash_host.h"

namespace saver {

// Where saver-flash is: $SAVER_FLASH_HOST (for tests), else the first of
// FlashHostPlaces that holds it. Empty when nowhere.
QString FindFlashHostProgram();
// The fixed places of the host: the build tree's for a player built to run
// from there, then the installed programs' folder. Never beside the running
// file (installed screensavers share a folder and are named by their titles)
// and never the search path.
QStringList FlashHostPlaces();

// How long the first start of the host may take before it is given up. A
// cold start of the web engine and the emulator took 1.5-1.6 s here on an
// idle machine and 2.4-3.6 s while a build kept both cores busy; the bound
// leaves twice that, and the start path still shows its message within ten
// seconds (the host is then killed, not waited for).
inline constexpr int kFlashHostStartMs = 8000;

// The factory for `program`. A player can be made while the process runs;
// the first one starts it and waits (at most `startTimeoutMs`) for it to
// answer. A process that had answered and died is started again at once,
// without waiting: players asked for meanwhile are not made. A start that
// never answered is not tried again.
std::shared_ptr<FlashHostFactory> MakeProcessFlashHostFactory(
    const QString& program, int startTimeoutMs = kFlashHostStartMs);

}  // namespace saver
