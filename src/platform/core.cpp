#include "platform/core.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "pictures/font.h"

namespace vorlimba {

namespace {
Core* the_core = nullptr;
}  // namespace

void InstallCore(Core& core) {
  the_core = &core;
}

Core& TheCore() {
  assert(the_core != nullptr && "no platform installed");
  return *the_core;
}

const Image& Core::ComposedFrame() const {
  ComposeFrame(playfield_, gauge_, composed_);
  return composed_;
}

void Core::ShowMainForm() {
  // Setting the window up starts its timer; showing it is its first presented frame.
  const uint32_t now = backend_.Clock();
  timer_.Start(now);
  Form_Load();
  backend_.Show(*this);
  throttle_.Presented(now);
  // The events waiting at load belong to iteration 0.
  if (recorder_ != nullptr) recorder_->BeginPump(0);
  keys_.set_start_pauses(GameOn());
  Delivery delivered = backend_.DeliverEvents(keys_);
  OnPlatformInput(keys_.TakePlatformInput(), delivered);
  Record(delivered, false);
  if (delivered.close) Form_Unload();
}

void Core::Pump() {
  if (uint32_t wait = throttle_.WaitBefore(backend_.Clock()); wait > 0) {
    if (backend_.PaceWait(*this, wait)) TickSkippedPasses();
  }
  // What the pump at the end of iteration i delivers is seen from iteration i + 1 on.
  if (recorder_ != nullptr) recorder_->BeginPump(iteration_ + 1);
  keys_.set_start_pauses(GameOn());
  Delivery delivered = backend_.DeliverEvents(keys_);
  OnPlatformInput(keys_.TakePlatformInput(), delivered);
  if (NoteExpired()) backend_.ShowOverlay(*this);
  ClipDone();
  const bool ticks = TimerTicks(delivered.tick);
  Record(delivered, ticks);
  if (ticks && on_timer_ != nullptr) on_timer_();
  FirstShow();
  backend_.Present(*this);
  throttle_.Presented(backend_.Clock());
  ++iteration_;
  shown_ = false;
  if (delivered.close) Form_Unload();
}

void Core::OnPlatformInput(const PlatformInput& input, Delivery& delivered) {
  if (delivered.close) return;  // closing the window ends the game at once
  if (input.screenshot) Screenshot();
  if (input.clip) backend_.SaveClip(*this);
  NoteChoices();
  const bool game_on = GameOn();
  // The help card shows over the title, or over the game it pauses; during a game the pause
  // keys and a lost focus pause it, with the menu over it. On the title Escape opens the same
  // menu (so that a player in full screen can always quit), and the other pause keys do
  // nothing.
  if (input.help) {
    Hold(Card::Help, delivered);
  } else if (game_on ? input.pause || input.focus_lost : input.escape) {
    Hold(Card::Paused, delivered);
  }
}

MenuChoices Core::Choices() const {
  return menu_actions_ != nullptr ? menu_actions_->Choices() : MenuChoices{};
}

void Core::NoteChoices() {
  if (menu_actions_ == nullptr) return;
  const MenuChoices now = menu_actions_->Choices();
  std::string note = ChoiceNote(choices_, now);
  choices_ = now;
  if (!note.empty()) ShowNote(std::move(note), kChoiceNoteMs);
}

bool Core::OnMenuKeys(const std::vector<MenuPress>& presses, Menu& menu, Keyboard& during,
                      uint32_t& heard, Delivery& delivered) {
  for (const MenuPress& press : presses) {
    const uint32_t bit = press.from ? uint32_t{1} << static_cast<unsigned>(*press.from) : 0;
    // A key's auto-repeat counts only when the menu heard the key go down: a key held since
    // before the pause, or since it closed the help card, does nothing here.
    if (press.repeat && (heard & bit) == 0) continue;
    heard |= bit;
    const Menu::Outcome outcome = menu.Act(press, menu_actions_);
    // The key the menu acted on is the menu's: still held as the pause ends, the game does
    // not see it.
    if (outcome != Menu::Outcome::Ignored && press.from) during.Take(*press.from);
    NoteChoices();
    switch (outcome) {
      case Menu::Outcome::Ignored:
      case Menu::Outcome::Stay:
        break;
      case Menu::Outcome::Close:
        overlay_.card = Card::None;
        return true;
      case Menu::Outcome::Help:
        overlay_.card = Card::Help;
        return false;
      case Menu::Outcome::Quit:
        // Ends the run as closing the window does.
        delivered.close = true;
        return true;
    }
  }
  return false;
}

void Core::Hold(Card card, Delivery& delivered) {
  const uint32_t start = backend_.Clock();
  const bool game_on = GameOn();
  hold_start_ = start;
  holding_ = true;
  // The player's keys go elsewhere meanwhile: the game's records stay as the pause found them.
  // A pad's Start goes back from the menu, over the title too.
  Keyboard during = Keyboard::HoldingAs(keys_);
  during.set_start_pauses(true);
  // The menu is there over a paused game, or once opened on the title; the help card closes
  // back to it.
  std::optional<Menu> menu;
  if (card == Card::Paused || game_on) menu.emplace(game_on, Choices());
  uint32_t heard = 0;  // the physical keys the menu heard go down, whose repeats count
  overlay_.card = card;
  overlay_.menu = menu ? menu->Lines(Choices()) : std::vector<MenuLine>{};
  // The card shows in this pump, before anything else is done (the sound's fade may take a
  // while).
  backend_.ShowOverlay(*this);
  if (pass_observer_ != nullptr) pass_observer_->Held(true);
  while (overlay_.card != Card::None) {
    // Until the player acts, or the note over the frame is due to go.
    uint32_t wait = Backend::kNoTimeout;
    if (!overlay_.note.empty()) {
      const auto left = static_cast<int32_t>(note_until_ - backend_.Clock());
      wait = left > 0 ? static_cast<uint32_t>(left) : 0;
    }
    const Delivery events = backend_.WaitEvents(during, wait);
    if (events.close) {
      delivered.close = true;
      break;
    }
    const PlatformInput input = during.TakePlatformInput();
    if (input.screenshot) Screenshot();
    if (input.clip) backend_.SaveClip(*this);
    ClipDone();
    NoteChoices();  // M, or the window's keys, in the pause
    const Overlay before = overlay_;
    switch (overlay_.card) {
      case Card::Paused:
        if (input.pause) {
          overlay_.card = Card::None;
        } else if (input.help) {
          overlay_.card = Card::Help;
        } else if (OnMenuKeys(input.menu, *menu, during, heard, delivered)) {
          overlay_.card = Card::None;
        }
        break;
      case Card::Help:
        // Any key closes the card, back to the menu under it (F12 only takes a picture, F9 a
        // clip). The key that closed it does nothing more, in the menu or in the game.
        if (input.help || (input.any_key && !input.screenshot && !input.clip)) {
          overlay_.card = menu ? Card::Paused : Card::None;
          during.TakeHeld();
          heard = 0;
        }
        break;
      case Card::None:
        break;
    }
    if (delivered.close) break;
    if (menu) overlay_.menu = menu->Lines(Choices());
    NoteExpired();
    // The card's close is shown once the hold has ended.
    if (!(overlay_ == before) && overlay_.card != Card::None) backend_.ShowOverlay(*this);
  }
  holding_ = false;
  overlay_.card = Card::None;
  overlay_.menu.clear();
  // The game goes on as if no time had passed: its clock, the next tick and the last frame's
  // age all skip the pause.
  const uint32_t held = backend_.Clock() - start;
  held_ms_ += held;
  timer_.Delay(held);
  throttle_.Delay(held);
  // A paused game sees the keys then held as just pressed, as the system holds them: a key
  // held while the focus was away went up with it and did not come down again. The title
  // does not see the key that closed the help card, nor any other.
  if (!delivered.close) backend_.ReadHeldKeys(during);
  keys_.ResumeFrom(during, game_on);
  if (delivered.close) return;
  backend_.ShowOverlay(*this);
  if (pass_observer_ != nullptr) pass_observer_->Held(false);
}

void Core::Screenshot() {
  std::string note = backend_.TakeScreenshot(*this);
  if (!note.empty()) ShowNote(std::move(note));
}

void Core::ClipDone() {
  std::string note = backend_.ClipNote();
  if (!note.empty()) ShowNote(std::move(note));
}

void Core::ShowNote(std::string text, uint32_t ms) {
  overlay_.note = std::move(text);
  note_until_ = backend_.Clock() + ms;
  backend_.ShowOverlay(*this);
}

bool Core::NoteExpired() {
  if (overlay_.note.empty()) return false;
  if (static_cast<int32_t>(backend_.Clock() - note_until_) < 0) return false;
  overlay_.note.clear();
  return true;
}

void Core::Record(const Delivery& delivered, bool ticks) {
  if (recorder_ == nullptr) return;
  if (ticks) recorder_->Ticked();
  if (delivered.close) recorder_->Closed();
  recorder_->EndPump();
}

bool Core::TimerTicks(Delivery::Tick tick) {
  if (tick == Delivery::Tick::FromClock) return timer_.Poll(backend_.Clock());
  // A recording decides every tick while it lasts; when it ends, the timer runs on the clock
  // again, its next tick a whole interval after the recording's last pump.
  timer_.Start(backend_.Clock());
  return tick == Delivery::Tick::Recorded;
}

void Core::TickSkippedPasses() {
  // The title runs as fast as the machine lets it, so each tick of the timer comes at a pass
  // of its own; a title that slept through some skipped the passes that would have had them.
  // Those passes do nothing but reset the game to its start, so a pump for each, delivering
  // its tick and nothing else, leaves the game and its recording as they would have been. Only
  // what shows was skipped, and it never changed.
  const uint32_t now = backend_.Clock();
  while (timer_.PollOne(now)) {
    if (recorder_ != nullptr) recorder_->BeginPump(iteration_ + 1);
    Record(Delivery{}, true);
    if (on_timer_ != nullptr) on_timer_();
    ++iteration_;
  }
}

void Core::PresentEarly() {
  FirstShow();
  backend_.PresentEarly(*this);
}

void Core::FirstShow() {
  if (shown_) return;
  shown_ = true;
  if (pass_observer_ != nullptr) pass_observer_->FrameShown(iteration_, backend_.Clock());
}

void ShowMainForm() {
  TheCore().ShowMainForm();
}

void Form_Load() {
  // Both gauge lines start hidden until a stage begins.
  Gauge& gauge = TheCore().gauge();
  gauge.sen.visible = false;
  gauge.moto.visible = false;
}

void Form_Unload() {
  throw RunEnded{};
}

void RunModule(const GameModule& game, Backend& backend, const RunExtras& extras) {
  game.start();
  // The platform calls the game only through its timer handler; the game reaches the
  // platform only through the operations of platform.h.
  Core core(backend, game.on_timer, game.game_on);
  core.set_recorder(extras.recorder);
  core.set_pass_observer(extras.observer);
  core.set_menu_actions(extras.menu);
  InstallCore(core);
  try {
    game.main();
  } catch (const RunEnded&) {
  }
  the_core = nullptr;
}

// --- The operations of platform.h ------------------------------------------------------------

void ClearPlayfield() {
  TheCore().playfield().Clear();
}

void BlitOr(int dx, int dy, int w, int h, Picture source, int sx, int sy) {
  TheCore().playfield().BlitOr(dx, dy, w, h, source, sx, sy);
}

void SetGaugeVisible(GaugeLine line, bool visible) {
  TheCore().gauge()[line].visible = visible;
}
float GaugeX1(GaugeLine line) {
  return TheCore().gauge()[line].x1;
}
void SetGaugeX2(GaugeLine line, float x2) {
  TheCore().gauge()[line].x2 = x2;
}

float MeasureText(std::string_view text) {
  return FontTextWidth(text);
}
float PlayfieldWidth() {
  return static_cast<float>(kPlayfieldSize);
}
void SetTextX(float x) {
  TheCore().playfield().SetTextX(x);
}
void SetTextColor(Rgb colour) {
  TheCore().playfield().SetTextColor(colour);
}
void PrintLine(std::string_view text) {
  TheCore().playfield().PrintLine(text);
}

bool KeyDown(Key key) {
  return TheCore().keys().QueryDown(key);
}
bool KeyHeld(Key key) {
  return TheCore().keys().QueryHeld(key);
}
uint32_t NowMs() {
  return TheCore().Now();
}
void SleepMs(uint32_t ms) {
  TheCore().backend().Sleep(ms);
}
void PumpEvents() {
  TheCore().Pump();
}
void PresentFrame() {
  TheCore().PresentEarly();
}

float Rnd01() {
  Core& core = TheCore();
  core.CountRnd();
  return core.random().Next01();
}

namespace {

// `value`, already whole, as an integer of type T. The game only converts values well inside
// T's range; a value outside it is a fault, caught in debug builds and held to T's nearest
// bound (NaN to 0) otherwise, so no input is undefined.
template <typename T>
T SaturatedWhole(double value) {
  constexpr double kLow = std::numeric_limits<T>::min();
  constexpr double kHigh = std::numeric_limits<T>::max();
  assert(value >= kLow && value <= kHigh && "a number conversion out of range");
  if (std::isnan(value)) return 0;
  if (value <= kLow) return std::numeric_limits<T>::min();
  if (value >= kHigh) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

}  // namespace

int16_t FloorToInt16(double value) {
  return SaturatedWhole<int16_t>(std::floor(value));
}
int16_t RoundToInt16(double value) {
  return SaturatedWhole<int16_t>(std::nearbyint(value));
}
int32_t RoundToInt32(double value) {
  return SaturatedWhole<int32_t>(std::nearbyint(value));
}

}  // namespace vorlimba
