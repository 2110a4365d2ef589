// Fixtures for the behaviour tests: a fresh game state on a virtual platform, and whole runs
// of the game's loop with the state recorded at every presented frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/loop.h"
#include "game/state.h"
#include "platform/core.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/run.h"

namespace vorlimba::testing {

// A zeroed game state and a fresh platform core, for calling step procedures one by one.
class GameTest : public ::testing::Test {
 protected:
  GameTest() : backend_(0, {}, 0), core_(backend_, Timer1_Timer) {
    gs = GameState{};
    InstallCore(core_);
  }

  Keyboard& keys() { return core_.keys(); }
  const std::vector<DrawCall>& draws() const { return core_.playfield().draws(); }

  VirtualBackend backend_;
  Core core_;
};

// What one presented frame left: the clock, the game state and the frame's draws.
struct Frame {
  uint32_t t;
  GameState state;
  std::vector<DrawCall> draws;
  bool sen_visible;
  float sen_x2;
};

// Runs the game from process start for `iterations` loop iterations (fewer if a Close event
// ends it) and returns every presented frame.
inline std::vector<Frame> RunGame(std::vector<ScriptEvent> events, uint64_t iterations,
                                  uint32_t clock_start = 0) {
  std::vector<Frame> frames;
  frames.reserve(iterations);
  VirtualBackend backend(clock_start, std::move(events), iterations);
  backend.set_observer([&](uint64_t, const Core& core) {
    frames.push_back({backend.Clock(), gs, core.playfield().draws(), core.gauge().sen.visible,
                      core.gauge().sen.x2});
  });
  sim::RunVirtual(backend);
  return frames;
}

inline ScriptEvent Down(uint64_t i, Key key) {
  return {i, ScriptEvent::Action::Down, key};
}
inline ScriptEvent Up(uint64_t i, Key key) {
  return {i, ScriptEvent::Action::Up, key};
}
inline ScriptEvent Tap(uint64_t i, Key key) {
  return {i, ScriptEvent::Action::Tap, key};
}
inline ScriptEvent Close(uint64_t i) {
  return {i, ScriptEvent::Action::Close, Key::Return};
}

}  // namespace vorlimba::testing
