// The main window's life, one state at a time. Each state is entered only
// through its named step; the questions the close asks are answered here.
#pragma once

namespace saver {

class WindowLife {
 public:
  enum class State {
    Running,         // starting or showing
    Terminated,      // the start ended early: the program ends without its message loop
    ClosingOutside,  // closed from outside mid-transition: closes at its end, no password
    EndingBySignal,  // a signal ends it: no exit address, banner or stored settings
    Closed,
    ClosedBySignal,  // closed, and a signal asked for the end (before or after)
  };

  State Now() const { return state_; }
  bool Closed() const { return state_ == State::Closed || state_ == State::ClosedBySignal; }
  bool Terminated() const { return state_ == State::Terminated; }
  bool BySignal() const {
    return state_ == State::EndingBySignal || state_ == State::ClosedBySignal;
  }
  // The person already decided: no password is asked.
  bool ClosingFromOutside() const { return state_ == State::ClosingOutside; }

  // The start gives up; only a running window can.
  void Terminate() {
    if (state_ == State::Running) state_ = State::Terminated;
  }
  void CloseFromOutside() {
    if (state_ == State::Running) state_ = State::ClosingOutside;
  }
  // Remembered once closed too: a banner still to come stays away.
  void EndBySignal() { state_ = Closed() ? State::ClosedBySignal : State::EndingBySignal; }
  void Close() { state_ = BySignal() ? State::ClosedBySignal : State::Closed; }

 private:
  State state_ = State::Running;
};

}  // namespace saver
