// A Flash host for tests: a movie "plays" for a set time on a clock the test
// moves by hand, and every player records what the program asked of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/flash_host.h"

namespace saver::test {

struct FakeFlashState {
  int nowMs = 0;          // the test's clock
  int playForMs = 0;      // how long a movie plays before it stops by itself
  bool available = true;  // false: no player can be made
  int created = 0;
  std::vector<std::string> movies;  // every SetMovie, in order
};

class FakeFlashHost : public FlashHost {
 public:
  explicit FakeFlashHost(std::shared_ptr<FakeFlashState> s) : s_(std::move(s)) {}
  void SetMovie(const std::string& path) override {
    movie = path;
    s_->movies.push_back(path);
  }
  std::string Movie() const override { return movie; }
  void Play() override {
    playing = true;
    startedMs = s_->nowMs;
    ++plays;
  }
  void Stop() override { playing = false; }
  bool IsPlaying() const override { return playing && s_->nowMs - startedMs < s_->playForMs; }
  void SetMenu(bool enabled) override { menu = enabled; }
  void SetGeometry(int x, int y, int w, int h) override { geometry = {x, y, w, h}; }
  void SetVisible(bool v) override { visible = v; }

  std::string movie;
  bool playing = false, menu = true, visible = false;
  int startedMs = 0, plays = 0;
  struct {
    int x, y, w, h;
  } geometry{};

 private:
  std::shared_ptr<FakeFlashState> s_;
};

class FakeFlashFactory : public FlashHostFactory {
 public:
  std::shared_ptr<FakeFlashState> state = std::make_shared<FakeFlashState>();
  FakeFlashHost* last = nullptr;  // the newest player (owned by the program)
  std::unique_ptr<FlashHost> Create(void*) override {
    if (!state->available) return nullptr;
    ++state->created;
    auto p = std::make_unique<FakeFlashHost>(state);
    last = p.get();
    return p;
  }
};

}  // namespace saver::test
