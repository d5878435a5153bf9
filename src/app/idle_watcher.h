// SHOW --on-idle SECONDS: a long-running mode of the player that waits until
// the user has left the session alone for SECONDS, plays the show full
// screen with /s in a child process (memory goes back between showings, and
// a show that crashes never takes the watcher with it), and once the show
// has ended on input waits again. Inhibitors win, and the desktop's own
// blanking and locking are never held off.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "platform/idle_source.h"
#include "platform/show_process.h"

namespace saver {

// Set in the environment of the show the watcher starts: that show leaves
// the desktop's idle schedule alone.
inline constexpr const char* kIdleWatcherVariable = "SAVER_IDLE_WATCHER";

class IdleWatcher {
 public:
  IdleWatcher(IdleSource& source, ShowProcess& show, QString program, int seconds);
  void Start();
  // Ends a running show and waits for it to go.
  void End();

 private:
  void Idle();
  void Active();
  void StartShowIfDue();
  void ShowEnded();

  IdleSource& source_;
  ShowProcess& show_;
  QString program_;
  int seconds_;
  bool idle_ = false;  // the desktop says the user is away
  bool ending_ = false;
};

// The mode's whole run, from the command line's SECONDS (nullopt when it
// was not a number of at least one) to the exit code.
int RunIdleWatcher(int& argc, char** argv, std::optional<int32_t> seconds);

}  // namespace saver
