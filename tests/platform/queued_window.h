// Fixtures for the platform core's tests: a window that hands over what the test queued, and
// a sink that keeps what the recorder writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/keys.h"
#include "platform/recorder.h"
#include "platform/window/overlay.h"

namespace vorlimba::testing {

// Keeps every write; fails from write number `fail_from` on (counted from 0) when asked to,
// as a full disk does.
struct MemorySink : RecordingSink {
  bool Write(std::string_view text, std::string& error) override {
    if (writes.size() >= fail_from) {
      error = "cannot write the test's sink: it is full";
      return false;
    }
    writes.emplace_back(text);
    return true;
  }
  // Everything written, in order.
  std::string text() const {
    std::string all;
    for (const std::string& write : writes)
      all += write;
    return all;
  }
  std::vector<std::string> writes;
  size_t fail_from = SIZE_MAX;
};

// What a run's end throws: the test sees the window close.
using WindowClosed = RunEnded;

// A window whose event deliveries, both the pumps' and a pause's waits, hand over what the
// test queued, one entry each (the first at load): physical key changes, focus losses, time
// passing, the close button. Its clock moves only when the core sleeps or an entry moves it.
// It keeps each overlay the core asks it to show; a screenshot "saves" at once; a clip is asked
// for (the game's clock then is kept), and its note is whatever the test puts in clip_notes.
class QueuedWindow : public Backend {
 public:
  using Events = std::function<void(QueuedWindow&, Keyboard&, Delivery&)>;

  uint32_t Clock() override { return clock; }
  void Sleep(uint32_t ms) override { clock += ms; }
  void Show(const Core&) override {}
  Delivery DeliverEvents(Keyboard& keys) override { return Next(keys); }
  Delivery WaitEvents(Keyboard& keys, uint32_t ms) override {
    ++waits;
    wait_times.push_back(ms);
    if (queued.empty()) throw std::runtime_error("the pause waits for an event that never comes");
    return Next(keys);
  }
  void ShowOverlay(const Core& core) override {
    cards.push_back(core.overlay().card);
    notes.push_back(core.overlay().note);
    if (on_overlay) on_overlay();
  }
  // The system's keyboard, when the test gives one: the keys it holds now.
  void ReadHeldKeys(Keyboard& keys) override {
    if (!system_keys) return;
    for (PhysicalKey key : {PhysicalKey::Return, PhysicalKey::KeypadEnter, PhysicalKey::Left,
                            PhysicalKey::Right, PhysicalKey::Space}) {
      bool held = false;
      for (PhysicalKey down : *system_keys)
        held = held || down == key;
      keys.SetHeld(key, held);
    }
  }
  std::string TakeScreenshot(const Core&) override { return "saved"; }
  void SaveClip(const Core& core) override { clips_at.push_back(core.Now()); }
  std::string ClipNote() override {
    if (clip_notes.empty()) return {};
    std::string note = clip_notes.front();
    clip_notes.pop_front();
    return note;
  }
  void Present(const Core&) override {}

  Delivery Next(Keyboard& keys) {
    Delivery delivered;
    if (!queued.empty()) {
      queued.front()(*this, keys, delivered);
      queued.pop_front();
    }
    return delivered;
  }

  std::deque<Events> queued;
  uint32_t clock = 0;
  int waits = 0;
  std::vector<uint32_t> wait_times;  // how long each wait was asked to last
  std::vector<Card> cards;
  std::vector<std::string> notes;
  std::function<void()> on_overlay;  // called at each overlay shown
  std::optional<std::vector<PhysicalKey>> system_keys;
  std::vector<uint32_t> clips_at;      // the game's clock at each clip asked for
  std::deque<std::string> clip_notes;  // the notes of clips done, one a ClipNote
};

}  // namespace vorlimba::testing
