/*
 * Checks what the show does with each input message, as a table of named cases. A message carries
 * the event, the pointer, the mode and the exit settings; DecideInput turns it into a decision
 * whose flags say what the window is to do. Whole decisions are compared, so an unexpected extra
 * action fails just as a missing one does. The second test covers the step before that, in which
 * Qt events and the Flash host's reports become the events these messages are made of.
 */
#include "app/input_decision.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/gui_app.h"

namespace saver {
namespace {

// Screensaver defaults: everything ends the show, as most packages ship.
ExitFlags AllExits() { return {true, true, true, true, false}; }
// What a presentation runs with: only Esc ends it.
ExitFlags EscOnly() { return {false, false, false, true, false}; }

// The offset is taken from a start point away from the origin, so Move(6, 0) puts the cursor at
// 106,200. Code that measured from 0,0 would fail the jitter cases.
InputMessage Move(int dx, int dy, ExitFlags flags) {
  InputMessage m;
  m.event = InputEvent::MouseMove;
  m.startPoint = {100, 200};
  m.cursor = {100 + dx, 200 + dy};
  m.flags = flags;
  return m;
}

// Also used for messages that are not keys, Activation and Other, with a key of 0.
InputMessage Key(InputEvent e, int key, ExitFlags flags) {
  InputMessage m;
  m.event = e;
  m.key = key;
  m.flags = flags;
  return m;
}

InputMessage Click(InputEvent e, IntPoint at, bool exeMode, ExitFlags flags) {
  InputMessage m;
  m.event = e;
  m.cursor = at;
  m.exeMode = exeMode;
  // The right and bottom values lie just outside: x from 300 to 492 is on the panel, 493 is past
  // it.
  m.presPanel = {300, 700, 493, 741};  // 193 x 41
  m.flags = flags;
  return m;
}

// The name is what identifies a failing row, since all rows are checked at the same place.
struct Case {
  std::string name;
  InputMessage message;
  InputDecision expected;
};

InputDecision Exit() {
  InputDecision d;
  d.exit = true;
  return d;
}
// A default decision: the message was looked at and calls for no action. This differs from a
// suspended message, which sets ignored.
InputDecision Nothing() { return {}; }
InputDecision CursorOnly() {
  InputDecision d;
  d.showCursor = true;
  return d;
}

std::vector<Case> Cases() {
  std::vector<Case> c;
  // A key without a function of its own. It equals 0x41, the code that the mapping test expects
  // for keys such as Space and Q.
  const int A = 'A';

  // The 5-pixel jitter rule, in each direction and sign.
  c.push_back({"jitter 5,5 stays", Move(5, 5, AllExits()), Nothing()});
  // Each axis is compared on its own. A move of 5,5 is about 7 pixels in a straight line and still
  // stays, while 6 along one axis is enough.
  c.push_back({"jitter -5,-5 stays", Move(-5, -5, AllExits()), Nothing()});
  c.push_back({"6 in x ends", Move(6, 0, AllExits()), Exit()});
  c.push_back({"-6 in y ends", Move(0, -6, AllExits()), Exit()});
  // Past the threshold, but with mouse exit off: the move brings back the cursor and ends nothing.
  c.push_back({"6 in y without mouse exit shows cursor", Move(0, 6, EscOnly()), CursorOnly()});
  c.push_back({"small move without mouse exit does nothing", Move(3, 0, EscOnly()), Nothing()});

  // Esc-only settings: keys, buttons and focus changes do not end the show.
  c.push_back({"Esc only: Esc ends", Key(InputEvent::KeyDown, kVkEscape, EscOnly()), Exit()});
  c.push_back(
      {"Esc only: Esc key-up stays", Key(InputEvent::KeyUp, kVkEscape, EscOnly()), Nothing()});
  c.push_back({"Esc only: letter stays", Key(InputEvent::KeyDown, A, EscOnly()), Nothing()});
  c.push_back({"Esc only: right click stays",
               Click(InputEvent::RightButtonDown, {0, 0}, false, EscOnly()), Nothing()});
  // A focus change follows the mouse button setting, as the button cases further down show, and
  // that setting is off here.
  c.push_back({"Esc only: activation stays", Key(InputEvent::Activation, 0, EscOnly()), Nothing()});
  // Both flags are cleared because keyboard exit covers every key message, so Esc would still end
  // the show if only its own flag were off.
  ExitFlags noEsc = AllExits();
  noEsc.exitOnEscape = false;
  noEsc.exitOnKeyboard = false;
  c.push_back(
      {"Esc without Esc exit stays", Key(InputEvent::KeyDown, kVkEscape, noEsc), Nothing()});

  // Keyboard exit covers every key message, including system keys and key-up.
  ExitFlags keys{false, false, true, false, false};
  for (InputEvent e :
       {InputEvent::KeyDown, InputEvent::KeyUp, InputEvent::SysKeyDown, InputEvent::SysKeyUp})
    c.push_back({"keyboard exit: key message " + std::to_string(int(e)), Key(e, A, keys), Exit()});
  c.push_back({"keyboard exit does not cover clicks",
               Click(InputEvent::LeftButtonDown, {0, 0}, false, keys), Nothing()});
  // The flags stand in the order mouse move, mouse button, keyboard, Esc, wallpaper key.
  ExitFlags buttons{false, true, false, false, false};
  for (InputEvent e : {InputEvent::LeftButtonDown, InputEvent::RightButtonDown,
                       InputEvent::MiddleButtonDown, InputEvent::Activation})
    c.push_back({"button exit: message " + std::to_string(int(e)), Click(e, {0, 0}, false, buttons),
                 Exit()});
  c.push_back({"button exit does not cover keys", Key(InputEvent::KeyDown, A, buttons), Nothing()});
  c.push_back({"unrelated message never ends", Key(InputEvent::Other, 0, AllExits()), Nothing()});

  // F1: the exit address becomes the help address when there is one.
  {
    // One message is changed step by step through this block. Each push_back stores a copy, so
    // later changes do not reach the rows already added.
    InputMessage m = Key(InputEvent::KeyDown, kVkF1, AllExits());
    m.helpKeyUrlEmpty = false;
    InputDecision d = Exit();
    d.copyHelpUrlToExitUrl = true;
    c.push_back({"F1 with help address", m, d});
    m.helpKeyUrlEmpty = true;
    c.push_back({"F1 without help address just ends", m, Exit()});
    // Set back, so that the missing keyboard exit is the only reason left for F1 to do nothing.
    m.helpKeyUrlEmpty = false;
    m.flags = EscOnly();
    c.push_back({"F1 without keyboard exit does nothing", m, Nothing()});
  }

  // F2: wallpaper instead of ending; the key-up that follows ends the show.
  {
    ExitFlags wp = AllExits();
    wp.wallpaperKeyEnabled = true;
    InputDecision d;
    d.setWallpaper = true;
    c.push_back({"F2 sets wallpaper and stays", Key(InputEvent::KeyDown, kVkF2, wp), d});
    // Only the press is taken for the wallpaper. The release is an ordinary key message and falls
    // under keyboard exit.
    c.push_back({"F2 key-up then ends", Key(InputEvent::KeyUp, kVkF2, wp), Exit()});
    c.push_back(
        {"F2 without wallpaper flag ends", Key(InputEvent::KeyDown, kVkF2, AllExits()), Exit()});
    // The wallpaper key alone is not enough: F2 acts only when keyboard exit is on as well.
    ExitFlags escWp = EscOnly();
    escWp.wallpaperKeyEnabled = true;
    c.push_back({"F2 without keyboard exit does nothing", Key(InputEvent::KeyDown, kVkF2, escWp),
                 Nothing()});
  }

  // Presentation mode.
  {
    InputMessage m = Move(0, 6, EscOnly());
    m.exeMode = true;
    // In a presentation a move past the threshold does three things at once, and none of them is
    // ending the show.
    InputDecision d;
    d.moveStartPoint = true;
    d.showPresPanel = true;
    d.showCursor = true;
    c.push_back({"presentation move brings up the panel", m, d});
    // Exactly 5,5 from the start point of 100,200, so still within the jitter.
    m.cursor = {105, 205};
    c.push_back({"presentation jitter does nothing", m, Nothing()});

    InputDecision next;
    next.nextItem = true;
    c.push_back({"presentation click outside panel steps",
                 Click(InputEvent::LeftButtonDown, {10, 10}, true, EscOnly()), next});
    // The click is on the top left corner, which belongs to the panel.
    c.push_back({"presentation click on panel does not step",
                 Click(InputEvent::LeftButtonDown, {300, 700}, true, EscOnly()), Nothing()});
    // Right and bottom edges are outside the panel.
    c.push_back({"presentation click on panel's right edge steps",
                 Click(InputEvent::LeftButtonDown, {493, 720}, true, EscOnly()), next});
    c.push_back({"presentation right click does not step",
                 Click(InputEvent::RightButtonDown, {10, 10}, true, EscOnly()), Nothing()});
    // The same click as the one that steps, with only the presentation mode turned off.
    c.push_back({"screensaver left click never steps",
                 Click(InputEvent::LeftButtonDown, {10, 10}, false, EscOnly()), Nothing()});
  }

  // Suspended: not even FinishScreenSaver(false) runs.
  {
    InputDecision d;
    d.ignored = true;
    // With input not suspended, the move and Esc would end the show. The loop variable is a copy
    // because the elements of a braced list are const and the flag has to be set.
    for (InputMessage m :
         {Move(50, 50, AllExits()), Key(InputEvent::KeyDown, kVkEscape, AllExits()),
          Click(InputEvent::LeftButtonDown, {0, 0}, true, AllExits())}) {
      m.inputSuspended = true;
      c.push_back({"suspended " + std::to_string(int(m.event)), m, d});
    }
  }
  return c;
}

// Joins the names of the flags that are set, giving "{exit,copyHelpUrl}" for F1 with a help
// address and "{}" for no action. A new field of InputDecision needs a line here, or a mismatch in
// it prints two equal texts.
std::string Describe(const InputDecision& d) {
  std::string s;
  auto add = [&](bool on, const char* name) {
    if (on) s += std::string(s.empty() ? "" : ",") + name;
  };
  add(d.ignored, "ignored");
  add(d.exit, "exit");
  add(d.moveStartPoint, "moveStartPoint");
  add(d.showPresPanel, "showPresPanel");
  add(d.showCursor, "showCursor");
  add(d.nextItem, "nextItem");
  add(d.copyHelpUrlToExitUrl, "copyHelpUrl");
  add(d.setWallpaper, "setWallpaper");
  return "{" + s + "}";
}

TEST(InputDecision, Table) {
  for (const Case& c : Cases()) {
    const InputDecision got = DecideInput(c.message);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << Describe(got) << ", expected "
                               << Describe(c.expected);
  }
}

// The window's events and the Flash host's reports as the messages above.
TEST(InputMapping, QtEventsAndFlashReports) {
  test::GuiApp();
  const QPointF at(10, 20);
  auto key = [](QEvent::Type type, int k, bool repeat = false) {
    return std::make_unique<QKeyEvent>(type, k, Qt::NoModifier, QString(), repeat);
  };
  auto press = [&](Qt::MouseButton b) {
    return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, b, b, Qt::NoModifier);
  };
  struct EventCase {
    std::string name;
    // A function and not the event itself: a unique_ptr cannot be copied out of the braced list
    // that fills the vector.
    std::function<std::unique_ptr<QEvent>()> make;
    std::optional<InputSource> expected;
  };
  // Keys other than Esc, F1 and F2 all arrive as 0x41. Repeated releases are dropped because a
  // key-up can end the show: a held F2 would otherwise end it before the key is let go.
  const std::vector<EventCase> cases = {
      {"move",
       [&] {
         return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton,
                                              Qt::NoModifier);
       },
       InputSource{InputEvent::MouseMove}},
      {"Esc down", [&] { return key(QEvent::KeyPress, Qt::Key_Escape); },
       InputSource{InputEvent::KeyDown, kVkEscape}},
      {"F1 down", [&] { return key(QEvent::KeyPress, Qt::Key_F1); },
       InputSource{InputEvent::KeyDown, kVkF1}},
      {"F2 up", [&] { return key(QEvent::KeyRelease, Qt::Key_F2); },
       InputSource{InputEvent::KeyUp, kVkF2}},
      {"other key down", [&] { return key(QEvent::KeyPress, Qt::Key_Space); },
       InputSource{InputEvent::KeyDown, 0x41}},
      {"repeated press counts", [&] { return key(QEvent::KeyPress, Qt::Key_Q, true); },
       InputSource{InputEvent::KeyDown, 0x41}},
      {"repeated release does not", [&] { return key(QEvent::KeyRelease, Qt::Key_Q, true); },
       std::nullopt},
      {"left", [&] { return press(Qt::LeftButton); }, InputSource{InputEvent::LeftButtonDown}},
      {"right", [&] { return press(Qt::RightButton); }, InputSource{InputEvent::RightButtonDown}},
      {"middle", [&] { return press(Qt::MiddleButton); },
       InputSource{InputEvent::MiddleButtonDown}},
      {"any other button is the middle one", [&] { return press(Qt::BackButton); },
       InputSource{InputEvent::MiddleButtonDown}},
      {"release of a button",
       [&] {
         return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, at, at, Qt::LeftButton,
                                              Qt::NoButton, Qt::NoModifier);
       },
       std::nullopt},
      {"application loses the focus",
       [] { return std::make_unique<QApplicationStateChangeEvent>(Qt::ApplicationInactive); },
       InputSource{InputEvent::Activation}},
      {"application becomes active",
       [] { return std::make_unique<QApplicationStateChangeEvent>(Qt::ApplicationActive); },
       std::nullopt},
      {"not input", [] { return std::make_unique<QEvent>(QEvent::Paint); }, std::nullopt},
  };
  for (const EventCase& c : cases) {
    // The event lives until the end of this statement, so the result has to be a value and not
    // refer back to it.
    const std::optional<InputSource> got = InputFromEvent(*c.make());
    EXPECT_EQ(got, c.expected) << c.name;
  }

  const std::pair<FlashInput, InputEvent> flash[] = {
      {FlashInput::PointerMove, InputEvent::MouseMove},
      {FlashInput::LeftButton, InputEvent::LeftButtonDown},
      {FlashInput::RightButton, InputEvent::RightButtonDown},
      {FlashInput::MiddleButton, InputEvent::MiddleButtonDown},
  };
  // These reports carry no key, so the key of the expected source stays at its default.
  for (const auto& [in, event] : flash)
    EXPECT_EQ(InputFromFlash(in), InputSource{event}) << int(in);
}

}  // namespace
}  // namespace saver
