/*
 * Replays short sequences of calls on a fresh WindowLife and compares the state it ends in with
 * the expected one. The cases are a table of steps, and a switch turns each step into the
 * WindowLife call of the same name. Only the final state is compared, so order matters: the same
 * two calls swapped may be a separate case.
 */
#include "app/window_life.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace saver {
namespace {

using State = WindowLife::State;

// One value for each WindowLife call the table can make. A new value also needs its own case in
// the switch below, or its step would do nothing.
enum class Step { Terminate, CloseFromOutside, EndBySignal, Close };

// Each path of steps from a new window, and the state it ends in: what the
// close asks later (signal, password, settings) must still be answerable.
TEST(WindowLife, EveryPathEndsInTheStateItsStepsName) {
  struct Case {
    std::string name;
    std::vector<Step> steps;
    State expected;
  };
  const std::vector<Case> cases = {
      {"a plain close", {Step::Close}, State::Closed},
      {"a start that gives up", {Step::Terminate}, State::Terminated},
      {"given up, then destroyed", {Step::Terminate, Step::Close}, State::Closed},
      {"a signal, then the close", {Step::EndBySignal, Step::Close}, State::ClosedBySignal},
      {"a signal after the close is remembered",
       {Step::Close, Step::EndBySignal},
       State::ClosedBySignal},
      {"closed from outside mid-transition", {Step::CloseFromOutside}, State::ClosingOutside},
      {"... then its end closes", {Step::CloseFromOutside, Step::Close}, State::Closed},
      {"a signal while closing from outside",
       {Step::CloseFromOutside, Step::EndBySignal},
       State::EndingBySignal},
      {"closing from outside does not reopen",
       {Step::Close, Step::CloseFromOutside},
       State::Closed},
      {"a closed window does not give up", {Step::Close, Step::Terminate}, State::Closed},
  };
  for (const Case& c : cases) {
    // A new object for each case, so no state carries over from the path before.
    WindowLife life;
    for (Step s : c.steps) {
      switch (s) {
        case Step::Terminate: life.Terminate(); break;
        case Step::CloseFromOutside: life.CloseFromOutside(); break;
        case Step::EndBySignal: life.EndBySignal(); break;
        case Step::Close: life.Close(); break;
      }
    }
    EXPECT_EQ(life.Now(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace saver
