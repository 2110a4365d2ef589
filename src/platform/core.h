// The platform core: the state behind the operations of platform.h, shared by every backend.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pictures/image.h"
#include "platform/backend.h"
#include "platform/cards.h"
#include "platform/keys.h"
#include "platform/menu.h"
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
  // The game is held still (`held`: a pause or the help card begins) or goes on again; the
  // frame shown stays the same meanwhile, and play makes no sound.
  virtual void Held(bool held) { (void)held; }
};

class Core {
 public:
  // The game's handler of the window's one-second timer, handed over when the program wires
  // the game to its platform.
  using TimerHandler = void (*)();

  // Tells whether a game is under way (the title is not one): only a game can be paused. The
  // program hands it over, as it does the timer's handler; without one, nothing pauses.
  using GameQuery = bool (*)();

  Core(Backend& backend, TimerHandler on_timer, GameQuery game_on = nullptr)
      : backend_(backend), on_timer_(on_timer), game_on_(game_on) {}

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
  // What the pause menu's items change (null: nothing; the menu then has only what is the
  // core's own). A change of those choices, made in the menu or by the program's own keys (M,
  // Ctrl+Plus), shows a note.
  void set_menu_actions(MenuActions* actions) {
    menu_actions_ = actions;
    choices_ = Choices();
  }
  // The game's clock, what NowMs reads: the backend's clock with every pause taken out, so
  // that to the game a pause never happened.
  // While the game is held it stands still.
  uint32_t Now() const { return (holding_ ? hold_start_ : backend_.Clock()) - held_ms_; }
  // What shows over the frame, drawn by the backend at the window's resolution.
  const Overlay& overlay() const { return overlay_; }
  // Whether the game is paused: no pass runs until the player goes on.
  bool paused() const { return holding_; }
  // Whether a game is under way (the title is not one).
  bool GameOn() const { return game_on_ != nullptr && game_on_(); }
  // When the note over the frame goes, on the backend's clock: a backend that sleeps through
  // the idle title wakes for it. Meaningless while there is no note.
  uint32_t note_until() const { return note_until_; }
  // How long a title that repeats itself may sleep from `now`, on the backend's clock: until
  // the note over it goes, or for kIdleMaxMs. The timer's ticks need no wake: on the title they
  // change nothing that shows, and the pump after the sleep delivers them (see Pump).
  uint32_t UntilDue(uint32_t now) const {
    return overlay_.note.empty() ? kIdleMaxMs : std::min(kIdleMaxMs, note_until_ - now);
  }
  // The longest an idle title sleeps: short enough for the 32-bit clock never to wrap past
  // the timer's next tick, long enough to cost nothing.
  static constexpr uint32_t kIdleMaxMs = 3'600'000;

  // Puts `text` over the frame for `ms` (a screenshot's two seconds unless told).
  void ShowNote(std::string text, uint32_t ms = kNoteMs);
  static constexpr uint32_t kNoteMs = 2000;
  // How long the note of a change of the sound or the size stays.
  static constexpr uint32_t kChoiceNoteMs = 1500;

  // How many numbers Rnd01 has handed out since the process started.
  uint64_t rnd_count() const { return rnd_count_; }
  void CountRnd() { ++rnd_count_; }

  // The picture the window shows for the current frame: the playfield with the gauge over it.
  const Image& ComposedFrame() const;
  // The same picture, composed straight into a window's own 180 x 180 pixels.
  void ComposeFrameInto(const PixelView& out) const { ComposeFrame(playfield_, gauge_, out); }

  // Shows the window: sets it up, makes it visible, delivers the events already waiting.
  void ShowMainForm();
  void Pump();
  // Shows the frame just finished without waiting for the next pump.
  void PresentEarly();

 private:
  // Whether Timer1 ticks at this pump.
  bool TimerTicks(Delivery::Tick tick);
  // Delivers the timer's ticks that came due while an idle title slept, each at a pump of
  // its own, as the passes the sleep skipped would have.
  void TickSkippedPasses();
  // Tells the pass observer that this pass's frame is shown, the first time it is.
  void FirstShow();
  // Ends the recorder's pump with the tick and the close it delivered.
  void Record(const Delivery& delivered, bool ticks);
  // Acts on the platform's own keys and the focus, delivered with the game's keys.
  void OnPlatformInput(const PlatformInput& input, Delivery& delivered);
  // Holds the game still with `card` over its frame until the player goes on (or closes the
  // window, or quits from the menu: then `delivered.close` is set). The game's clock, the timer
  // and the pacing skip the time it took.
  void Hold(Card card, Delivery& delivered);
  // Acts on the menu's keys of one delivery in a hold: true when the hold is to end.
  bool OnMenuKeys(const std::vector<MenuPress>& presses, Menu& menu, Keyboard& during,
                  uint32_t& heard, Delivery& delivered);
  // The program's choices now, and the note of what changed since they were last looked at.
  MenuChoices Choices() const;
  void NoteChoices();
  // Has the backend save the frame on screen, and tells where it went.
  void Screenshot();
  // Shows the note of a clip the backend has finished writing, if any.
  void ClipDone();
  // Takes the note away once its time is up; true when it did.
  bool NoteExpired();

  Backend& backend_;
  TimerHandler on_timer_;
  GameQuery game_on_;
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
  uint32_t held_ms_ = 0;  // how long pauses have held the game, in all (wrapping at 2^32)
  bool holding_ = false;
  uint32_t hold_start_ = 0;  // on the backend's clock, while holding
  Overlay overlay_;
  uint32_t note_until_ = 0;
  MenuActions* menu_actions_ = nullptr;
  MenuChoices choices_;  // as last looked at
};

// Thrown where a run ends: the window was closed (Form_Unload), or a run of the simulator has
// shown all its frames. RunModule catches it, so that each program's own locals (its window,
// its sound) are closed by their owners as the program returns.
struct RunEnded {};

// What a program hangs on a run beside the game: a recorder of what every pump delivers, an
// observer of each pass, and the pause menu's actions (null: none).
struct RunExtras {
  Recorder* recorder = nullptr;
  PassObserver* observer = nullptr;
  MenuActions* menu = nullptr;  // what the pause menu changes
};

// Runs `game` on `backend` as a new process would: the game's state set to its start, a core
// wired to the game's timer handler and query and to `extras`, installed, and the game's loop
// run until the run ends. Returns then.
void RunModule(const GameModule& game, Backend& backend, const RunExtras& extras = {});

// Makes `core` the one the platform operations act on. The game state is the program's to
// set up: a core only brings its own playfield, keys, timer and random sequence.
void InstallCore(Core& core);
Core& TheCore();

// What the window does as it is set up (both gauge lines hidden until a stage begins) and
// when it is closed (the run ends at once, saving nothing: it throws RunEnded).
void Form_Load();
[[noreturn]] void Form_Unload();

}  // namespace vorlimba
