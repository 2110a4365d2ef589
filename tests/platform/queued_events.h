// What a test queues for a QueuedWindow to deliver, one entry a delivery: keys going down and
// up, the platform's own keys, time passing; the game's answer to whether it is in play; and a
// platform core on such a window, with a recorder, for a test's rig to build on.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/keys.h"
#include "platform/recorder.h"
#include "queued_window.h"

namespace vorlimba::testing {

// Whether a game is in play, as the core asks the game: a test's rig sets it as it starts.
inline bool game_on = true;
inline bool GameOn() {
  return game_on;
}

// One of the platform's own keys (P, Escape, an arrow in the menu) goes down.
inline QueuedWindow::Events Press(PlatformKey key) {
  return [key](QueuedWindow&, Keyboard& keys, Delivery&) { keys.PlatformPress(key); };
}
// A key goes down (again, as its auto-repeat does) or up.
inline QueuedWindow::Events Physical(PhysicalKey key, bool down) {
  return [key, down](QueuedWindow&, Keyboard& keys, Delivery&) { keys.Physical(key, down); };
}
// A key goes down and up within the one delivery.
inline QueuedWindow::Events Tap(PhysicalKey key) {
  return [key](QueuedWindow&, Keyboard& keys, Delivery&) {
    keys.Physical(key, true);
    keys.Physical(key, false);
  };
}
// A finger taps the card over the playfield at `at`.
inline QueuedWindow::Events CardTap(FieldPoint at) {
  return [at](QueuedWindow&, Keyboard& keys, Delivery&) { keys.CardTap(at); };
}
// The window's clock moves on `ms` before the delivery.
inline QueuedWindow::Events Wait(uint32_t ms) {
  return [ms](QueuedWindow& w, Keyboard&, Delivery&) { w.clock += ms; };
}
// A delivery with nothing in it.
inline QueuedWindow::Events Nothing() {
  return [](QueuedWindow&, Keyboard&, Delivery&) {};
}
// Every one of `events`, in order, in the one delivery.
inline QueuedWindow::Events All(std::vector<QueuedWindow::Events> events) {
  return [events = std::move(events)](QueuedWindow& w, Keyboard& k, Delivery& d) {
    for (const auto& e : events)
      e(w, k, d);
  };
}

// A platform core on a QueuedWindow with a recorder, as the program wires it, for a game in
// play or not. A test's rig adds what else it wires, then installs the core.
struct CoreRig {
  explicit CoreRig(bool playing) {
    game_on = playing;
    core.set_recorder(&recorder);
  }
  // A game pass: the frame's 50 ms, then the pump.
  void Pass() {
    window.Sleep(50);
    core.Pump();
  }

  QueuedWindow window;
  Core core{window, nullptr, GameOn};
  MemorySink sink;
  Recorder recorder{sink};
};

}  // namespace vorlimba::testing
