// What one input message during the full-screen show means: whether it ends
// the show, and what the presentation controls do with it. The window's
// DeactivateScrSaver hook feeds every message through DecideInput and carries
// out the answer; keeping the decision pure lets it be tested without a window.
#pragma once

#include <optional>

#include "base/geometry.h"
#include "platform/flash_host.h"

class QEvent;

namespace saver {

enum class InputEvent {
  MouseMove,
  KeyDown,
  KeyUp,
  SysKeyDown,
  SysKeyUp,
  LeftButtonDown,
  RightButtonDown,
  MiddleButtonDown,
  Activation,  // window or application (de)activation, non-client activation
  Other,       // anything else: never ends the show
};

// Virtual key codes the window maps its keys to.
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkF1 = 0x70;
inline constexpr int kVkF2 = 0x71;

// A mouse move counts only beyond this many pixels in x or y.
inline constexpr int kMouseMoveThreshold = 5;
// How long the presentation panel stays up after a counted move.
inline constexpr int kPresPanelHideMs = 5000;

struct ExitFlags {
  bool exitOnMouseMove = false;
  bool exitOnMouseButton = false;
  bool exitOnKeyboard = false;
  bool exitOnEscape = false;
  bool wallpaperKeyEnabled = false;
};

struct InputMessage {
  InputEvent event = InputEvent::Other;
  int key = 0;          // virtual key code of key messages
  IntPoint cursor;      // cursor position now
  IntPoint startPoint;  // where the cursor was when the show started (or last counted move)
  IntRect presPanel;    // bounds of the presentation panel, same coordinates as cursor
  bool inputSuspended = false;
  bool exeMode = false;
  ExitFlags flags;
  bool helpKeyUrlEmpty = true;
};

struct InputDecision {
  bool ignored = false;  // input suspended: nothing at all happens, not even FinishScreenSaver
  bool exit = false;     // argument for FinishScreenSaver
  bool moveStartPoint = false;  // start point := cursor
  bool showPresPanel = false;   // show the panel and (re)arm its hide timer with kPresPanelHideMs
  bool showCursor = false;      // make the cursor visible
  bool nextItem = false;        // presentation: step to the next item
  bool copyHelpUrlToExitUrl = false;
  bool setWallpaper = false;  // show the current picture as desktop wallpaper

  friend bool operator==(const InputDecision&, const InputDecision&) = default;
};

InputDecision DecideInput(const InputMessage& m);

// One Qt event, or one pointer report of the Flash host's window, as the
// message DecideInput takes: its kind and key. Events that mean nothing to
// the show (a key's repeated release, the application becoming active,
// anything not input) give none.
struct InputSource {
  InputEvent event = InputEvent::Other;
  int key = 0;  // virtual key code of key messages; any other key is 'A'

  friend bool operator==(const InputSource&, const InputSource&) = default;
};
std::optional<InputSource> InputFromEvent(const QEvent& event);
InputSource InputFromFlash(FlashInput in);

}  // namespace saver
