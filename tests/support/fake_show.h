// The idle watcher's child show, recorded instead of started.
#pragma once

#include <functional>

#include "platform/show_process.h"

namespace saver::test {

// Start stores what it was given and reports success; the show then lasts until the test calls
// Exit or the program calls End, which counts only while running.
class FakeShow : public ShowProcess {
 public:
  bool Start(const QString& p, const QStringList& a, const QStringList& env,
             std::function<void()> e) override {
    program = p;
    arguments = a;
    environment = env;
    ended = std::move(e);
    running = true;
    ++starts;
    return true;
  }
  bool Running() const override { return running; }
  void End(int) override {
    if (!running) return;
    ++endsAsked;
    Exit();
  }
  // Needs an earlier Start, since calling an empty std::function throws; the callback already sees
  // Running() false.
  void Exit() {
    running = false;
    ended();
  }
  QString program;
  QStringList arguments, environment;
  std::function<void()> ended;
  bool running = false;
  int starts = 0, endsAsked = 0;
};

}  // namespace saver::test
