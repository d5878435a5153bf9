// The run mode as the window keeps it, and the questions the window asks of
// it: each question is one predicate, so no code combines the flags itself.
#pragma once

namespace saver {

// Run-mode flags shared by the subsystems.
struct RunFlags {
  bool FullScreenMode = false;
  bool PreviewMode = false;
  bool ExeMode = false;
  bool PresentationPlaying = true;
  bool InputSuspended = false;
  bool CursorShown = false;
  bool UseSecondMonitor = false;
  // Drawn into a screensaver daemon's window: the daemon owns input and the end.
  bool HackMode = false;

  // The configuration panel, not a show.
  bool Configuring() const { return !FullScreenMode; }
  bool Previewing() const { return PreviewMode; }
  // A stand-alone presentation: only Esc ends it, the bar steps it.
  bool Presenting() const { return ExeMode; }
  bool InHack() const { return HackMode; }
  // Drawn into a window of another program's (the preview's or a daemon's).
  bool InForeignWindow() const { return PreviewMode || HackMode; }
  // A show at full size (own windows or a daemon's), not the small preview:
  // it has a scratch folder of its own.
  bool PlaysShow() const { return FullScreenMode && !PreviewMode; }
  // A full-size show in windows of its own that cover every monitor; it
  // owns the end (exit address, banner) and follows the monitors.
  bool CoversMonitors() const { return FullScreenMode && !InForeignWindow(); }
  // The slide timer runs on its own: anything but a paused presentation.
  bool Advancing() const { return !ExeMode || PresentationPlaying; }
};

}  // namespace saver
