// The platform core: the state behind the operations of platform.h, shared by every backend.
#pragma once

#include <cstdint>

#include "pictures/image.h"
#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/playfield.h"
#include "platform/random.h"
#include "platform/recorder.h"
#include "platform/timing.h"

namespace vorlimba {

// Watches play from outside the game, as the program's extras do (the sound of play): the
// program hands the core one, as it hands it the timer's handler, and the game never knows.
class PassObserver {
 public:
  virtual ~PassObserver() = default;
  // The frame of the pass `iteration` is shown for the first time, the clock reading `now`:
  // at the pass's early present where it has one, else at its pump, after the timer's tick
  // and just before the frame is presented. The game's state is then the one the pass ends
  // with, but for what a tick of the timer changes.
  virtual void FrameShown(uint64_t iteration, uint32_t now) = 0;
};

class Core {
 public:
  // The game's handler of the window's one-second timer, handed over when the program wires
  // the game to its platform.
  using TimerHandler = void (*)();

  Core(Backend& backend, TimerHandler on_timer) : backend_(backend), on_timer_(on_timer) {}

  Backend& backend() { return backend_; }
  Playfield& playfield() { return playfield_; }
  const Playfield& playfield() const { return playfield_; }
  Gauge& gauge() { return gauge_; }
  const Gauge& gauge() const { return gauge_; }
  Keyboard& keys() { return keys_; }
  SecondTimer& timer() { return timer_; }
  const SecondTimer& timer() const { return timer_; }
  Pcg32& random() { return random_; }

  // The loop iteration under way: its frame is the one being drawn and shown. Iterations are
  // numbered from 0, and each pump ends one.
  uint64_t iteration() const { return iteration_; }

  // Writes what every pump delivers into `recorder` (null: nothing), from the window's load on.
  void set_recorder(Recorder* recorder) {
    recorder_ = recorder;
    keys_.set_observer(recorder);
  }

  // Tells `observer` (null: nobody) of each pass's first shown frame.
  void set_pass_observer(PassObserver* observer) { pass_observer_ = observer; }

  // How many numbers Rnd01 has handed out since the process started.
  uint64_t rnd_count() const { return rnd_count_; }
  void CountRnd() { ++rnd_count_; }

  // The picture the window shows for the current frame: the playfield with the gauge over it.
  const Image& ComposedFrame() const;
  // The same picture, composed straight into a window's own 180 x 180 pixels.
  void ComposeFrameInto(const PixelView& out) const { ComposeFrame(playfield_, gauge_, out); }

  // Shows the window: loads it, makes it visible, delivers the events already waiting.
  void ShowMainForm();
  void Pump();
  // Shows the frame just finished without waiting for the next pump.
  void PresentEarly();

 private:
  // Whether Timer1 ticks at this pump.
  bool TimerTicks(Delivery::Tick tick);
  // Tells the pass observer that this pass's frame is shown, the first time it is.
  void FirstShow();
  // Ends the recorder's pump with the tick and the close it delivered.
  void Record(const Delivery& delivered, bool ticks);

  Backend& backend_;
  TimerHandler on_timer_;
  Playfield playfield_;
  Gauge gauge_;
  Keyboard keys_;
  SecondTimer timer_;
  PresentThrottle throttle_;
  Pcg32 random_;
  uint64_t rnd_count_ = 0;
  uint64_t iteration_ = 0;
  Recorder* recorder_ = nullptr;
  PassObserver* pass_observer_ = nullptr;
  bool shown_ = false;  // the pass under way has shown its frame
  mutable Image composed_;
};

// Makes `core` the one the platform operations act on. The game state is the program's to
// set up: a core only brings its own playfield, keys, timer and random sequence.
void InstallCore(Core& core);
Core& TheCore();

// The window's load and unload handlers.
void Form_Load();
[[noreturn]] void Form_Unload();

}  // namespace vorlimba
