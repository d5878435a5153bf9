/*
 * Decides what one input message does to the show, without touching a window. InputFromEvent and
 * InputFromFlash reduce an event to its kind and key, and DecideInput weighs that with the cursor,
 * the flags and the panel bounds it is given. It first settles whether the message would end the
 * show; the F1 and F2 steps build on that answer, so they must come last.
 */
#include "app/input_decision.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>

namespace saver {

namespace {

bool IsKeyboard(InputEvent e) {
  return e == InputEvent::KeyDown || e == InputEvent::KeyUp || e == InputEvent::SysKeyDown ||
         e == InputEvent::SysKeyUp;
}

bool IsButtonOrFocus(InputEvent e) {
  return e == InputEvent::LeftButtonDown || e == InputEvent::RightButtonDown ||
         e == InputEvent::MiddleButtonDown || e == InputEvent::Activation;
}

}  // namespace

InputDecision DecideInput(const InputMessage& m) {
  InputDecision d;
  // The password dialog runs while suspended; its input must not end the show.
  if (m.inputSuspended) {
    d.ignored = true;
    return d;
  }

  if (m.event == InputEvent::MouseMove) {
    // Each axis counts by itself and the threshold is exclusive: from (100, 100), a cursor at
    // (105, 105) has not moved, while one at (106, 100) has.
    const bool moved = std::abs(m.cursor.x - m.startPoint.x) > kMouseMoveThreshold ||
                       std::abs(m.cursor.y - m.startPoint.y) > kMouseMoveThreshold;
    if (moved && m.exeMode) {
      d.moveStartPoint = true;
      d.showPresPanel = true;
      d.showCursor = true;
    }
    if (moved && !m.flags.exitOnMouseMove) d.showCursor = true;
    d.exit = moved && m.flags.exitOnMouseMove;
  } else {
    // A click inside the panel is left to the panel's own controls. Outside it, nextItem and exit
    // can both be set when mouse buttons end the show.
    if (m.exeMode && m.event == InputEvent::LeftButtonDown && !Contains(m.presPanel, m.cursor))
      d.nextItem = true;
    // Escape is a keyboard key too, so exitOnKeyboard alone is enough for it; exitOnEscape matters
    // when other keys are let pass.
    d.exit = (IsKeyboard(m.event) && m.flags.exitOnKeyboard) ||
             (IsButtonOrFocus(m.event) && m.flags.exitOnMouseButton) ||
             (m.event == InputEvent::KeyDown && m.key == kVkEscape && m.flags.exitOnEscape);
  }

  // F1 and F2 act only on a key press that would end the show anyway.
  if (d.exit && m.event == InputEvent::KeyDown && m.key == kVkF1 && !m.helpKeyUrlEmpty)
    d.copyHelpUrlToExitUrl = true;
  // Only the key-down is kept from ending the show: releasing F2 then ends it.
  if (d.exit && m.event == InputEvent::KeyDown && m.key == kVkF2 && m.flags.wallpaperKeyEnabled) {
    // With exitOnKeyboard off, exit was never set and F2 does nothing here, even with the
    // wallpaper key enabled.
    d.exit = false;
    d.setWallpaper = true;
  }
  return d;
}

std::optional<InputSource> InputFromEvent(const QEvent& event) {
  InputSource in;
  switch (event.type()) {
    case QEvent::MouseMove: in.event = InputEvent::MouseMove; break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto& k = static_cast<const QKeyEvent&>(event);
      // A held key's repeated presses still pass as KeyDown.
      if (k.isAutoRepeat() && event.type() == QEvent::KeyRelease) return std::nullopt;
      in.event = event.type() == QEvent::KeyPress ? InputEvent::KeyDown : InputEvent::KeyUp;
      in.key = k.key() == Qt::Key_Escape ? kVkEscape
               : k.key() == Qt::Key_F1   ? kVkF1
               : k.key() == Qt::Key_F2   ? kVkF2
                                         : 0x41;
      break;
    }
    case QEvent::MouseButtonPress: {
      const auto b = static_cast<const QMouseEvent&>(event).button();
      // Any button besides left and right, such as a side button, counts as the middle one.
      in.event = b == Qt::LeftButton    ? InputEvent::LeftButtonDown
                 : b == Qt::RightButton ? InputEvent::RightButtonDown
                                        : InputEvent::MiddleButtonDown;
      break;
    }
    case QEvent::ApplicationStateChange:
      // Only the loss counts: the show's own activation at start does not.
      if (static_cast<const QApplicationStateChangeEvent&>(event).applicationState() ==
          Qt::ApplicationActive)
        return std::nullopt;
      in.event = InputEvent::Activation;
      break;
    default: return std::nullopt;
  }
  return in;
}

InputSource InputFromFlash(FlashInput in) {
  switch (in) {
    case FlashInput::LeftButton: return {InputEvent::LeftButtonDown};
    case FlashInput::RightButton: return {InputEvent::RightButtonDown};
    case FlashInput::MiddleButton: return {InputEvent::MiddleButtonDown};
    case FlashInput::PointerMove: break;
  }
  // Carries no distance: DecideInput measures the move from the cursor and start point in the
  // message.
  return {InputEvent::MouseMove};
}

}  // namespace saver
