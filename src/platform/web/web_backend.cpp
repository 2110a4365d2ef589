#include "platform/web/web_backend.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/core.h"
#include "platform/playfield.h"

// The page's side, in library.js.
extern "C" {
// Finds the canvas and starts the page's timer.
void vorlimba_start_page();
// Sleeps on a timer of `ms` whole milliseconds and returns performance.now() as it fired; the
// browser runs the page meanwhile.
double vorlimba_timer(int ms);
// Returns once performance.now() has reached `deadline` (in milliseconds), on timers alone, which
// may end it a millisecond late.
void vorlimba_sleep_until(double deadline);
// The same, but an event from the page ends the sleep early, though not before `earliest`.
void vorlimba_idle_until(double earliest, double deadline);
// Tells an idle sleep that an event came.
void vorlimba_input_arrived();
// Puts the w x h rectangle at (x, y) of a 180 x 180 RGBA picture on the canvas: the frame of
// loop iteration `iteration`.
void vorlimba_put_frame(const uint8_t* rgba, int x, int y, int w, int h, uint32_t iteration);
// The same for a picture that is no iteration's frame (the frame with the pause card over it).
void vorlimba_put_picture(const uint8_t* rgba, int x, int y, int w, int h);
// Whether the page has the keyboard focus (a tab opened in the background has not).
int vorlimba_page_has_focus();
// Whether the page has heard of a gamepad (the browser announces one at its first press).
int vorlimba_gamepads_seen();
// Whether the device has a touch screen (the page then shows its touch buttons).
int vorlimba_touch_screen();
// Whether a change to full screen that the page asked for is under way, and whether the page
// is hidden now.
int vorlimba_fullscreen_changing();
int vorlimba_page_hidden();
// Whether the page offers full screen, and going to it or leaving it as its button does.
int vorlimba_fullscreen_offered();
void vorlimba_set_fullscreen(int on);
// Whether a test page watches the game, and telling it which iteration's frame a pump has
// shown.
int vorlimba_watched();
// How many times faster than play the test page wants the page's clock to run (1 and up).
int vorlimba_watch_pace();
void vorlimba_watch_frame(uint32_t iteration);
// Tells a watching test page the help card's lines, "keys: action" each, one a line.
void vorlimba_watch_help(const char* text, size_t size);
// Mutes or unmutes the page's sound, which keeps the choice (sound_library.js).
void vorlimba_toggle_mute();
}

namespace vorlimba {

namespace {

constexpr size_t kFramePixels = static_cast<size_t>(kPlayfieldSize) * kPlayfieldSize;

// What each on-screen element stands for when touched: the buttons under the playfield, and
// the playfield itself, which starts a game.
struct TouchTarget {
  const char* selector;
  PhysicalKey button;
};
constexpr std::array<TouchTarget, 4> kTouchTargets = {{
    {"#left", PhysicalKey::TouchLeft},
    {"#fire", PhysicalKey::TouchFire},
    {"#right", PhysicalKey::TouchRight},
    {"#game", PhysicalKey::TouchField},
}};

WebBackend& Self(void* user_data) {
  return *static_cast<WebBackend*>(user_data);
}

EM_BOOL OnKey(int event_type, const EmscriptenKeyboardEvent* event, void* user_data) {
  const bool command = event->ctrlKey != 0 || event->altKey != 0 || event->metaKey != 0;
  const KeyAnswer answer = Self(user_data).input().KeyEvent(
      event->code, event->key, event_type == EMSCRIPTEN_EVENT_KEYDOWN, event->repeat != 0, command);
  vorlimba_input_arrived();
  if (answer == KeyAnswer::NotOurs) {
    return EM_FALSE;  // not one of the game's keys: the browser does with it what it does
  }
  if (answer == KeyAnswer::Mute) vorlimba_toggle_mute();
  // The game's keys never reach the browser: Space and the arrows would scroll the page.
  return EM_TRUE;
}

EM_BOOL OnFocus(int event_type, const EmscriptenFocusEvent*, void* user_data) {
  WebBackend& backend = Self(user_data);
  if (event_type == EMSCRIPTEN_EVENT_BLUR) {
    backend.FocusLost();
  } else {
    backend.FocusBack();
  }
  vorlimba_input_arrived();
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* user_data) {
  // A hidden page pauses a game, as a blurred one does.
  if (event->hidden) {
    Self(user_data).FocusLost();
    vorlimba_input_arrived();
  }
  return EM_FALSE;
}

EM_BOOL OnFullscreenChange(int, const EmscriptenFullscreenChangeEvent* event, void* user_data) {
  Self(user_data).FullscreenChanged(event->isFullscreen != 0);
  vorlimba_input_arrived();
  return EM_FALSE;
}

EM_BOOL OnPauseTouch(int, const EmscriptenTouchEvent*, void* user_data) {
  Self(user_data).input().PauseTouched();
  vorlimba_input_arrived();
  return EM_TRUE;
}

// One touch target's callbacks know both the backend and the button the target is.
struct TouchBinding {
  WebBackend* backend;
  PhysicalKey button;
};
std::array<TouchBinding, kTouchTargets.size()> touch_bindings;

// Where on the playfield a touch of the canvas is: the page shows the canvas scaled, sharp, so
// its CSS size says how many CSS pixels each of the playfield's pixels takes.
FieldPoint FieldPointOf(const EmscriptenTouchPoint& touch) {
  double width = 0;
  double height = 0;
  if (emscripten_get_element_css_size("#game", &width, &height) != EMSCRIPTEN_RESULT_SUCCESS)
    width = height = 0;
  // The browser hands the point over in whole CSS pixels: the middle of that one is nearest.
  return FieldPointAt(touch.targetX + 0.5, touch.targetY + 0.5, width, height);
}

EM_BOOL OnTouch(int event_type, const EmscriptenTouchEvent* event, void* user_data) {
  const TouchBinding& binding = *static_cast<const TouchBinding*>(user_data);
  PageInput& input = binding.backend->input();
  const bool field = binding.button == PhysicalKey::TouchField;
  const bool paused = binding.backend->card() == Card::Paused;
  const int count = std::clamp(event->numTouches, 0, 32);
  for (int i = 0; i < count; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    if (!touch.isChanged) continue;
    if (event_type == EMSCRIPTEN_EVENT_TOUCHSTART && field && paused) {
      // A finger on the paused playfield taps its card as it lifts, as a click would: on an
      // item it chooses it, anywhere else it plays on, and the game never sees it. (Browsers
      // let a page go to full screen after a touch's end, not at its start.)
      input.CardTouchStart(touch.identifier);
    } else if (event_type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      input.TouchStart(touch.identifier, binding.button);
    } else if (event_type == EMSCRIPTEN_EVENT_TOUCHEND && field) {
      input.TouchLifted(touch.identifier, FieldPointOf(touch), paused);
    } else {
      input.TouchEnd(touch.identifier);
    }
  }
  vorlimba_input_arrived();
  // Nor do touches reach the browser: no scrolling, no zoom, no mouse clicks made up from them.
  return EM_TRUE;
}

}  // namespace

WebBackend::WebBackend() {
  pixels_.assign(kFramePixels, 0);
  rgba_.assign(kFramePixels * 4, 0);
  for (size_t i = 0; i < kFramePixels; ++i)
    rgba_[i * 4 + 3] = 255;
  vorlimba_start_page();
  watched_ = vorlimba_watched() != 0;
  if (watched_) pace_ = std::clamp(vorlimba_watch_pace(), 1, 16);

  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
  emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE,
                                           OnFullscreenChange);
  emscripten_set_touchstart_callback("#pause", this, EM_FALSE, OnPauseTouch);
  touch_screen_ = vorlimba_touch_screen() != 0;
  presenter_.set_play_on(touch_screen_ ? PlayOnHint::Tap : PlayOnHint::Key);
  UpdateHelp();
  if (vorlimba_page_has_focus() == 0) input_.Blur();
  for (size_t i = 0; i < kTouchTargets.size(); ++i) {
    touch_bindings[i] = {this, kTouchTargets[i].button};
    const char* target = kTouchTargets[i].selector;
    void* binding = &touch_bindings[i];
    emscripten_set_touchstart_callback(target, binding, EM_FALSE, OnTouch);
    emscripten_set_touchend_callback(target, binding, EM_FALSE, OnTouch);
    emscripten_set_touchcancel_callback(target, binding, EM_FALSE, OnTouch);
  }
}

void WebBackend::FocusLost() {
  // Some browsers take the focus from the page for a moment as their window goes to full
  // screen at the page's asking: that is no reason to pause, if the focus is back once the
  // change is done.
  if (vorlimba_fullscreen_changing() != 0) {
    focus_lost_in_change_ = true;
    return;
  }
  input_.Blur();
}

void WebBackend::FocusBack() {
  if (vorlimba_page_hidden() == 0) focus_lost_in_change_ = false;
  input_.Focus();
}

void WebBackend::FullscreenChanged(bool fullscreen) {
  if (std::exchange(focus_lost_in_change_, false) &&
      (vorlimba_page_has_focus() == 0 || vorlimba_page_hidden() != 0)) {
    input_.Blur();
  }
  if (fullscreen == fullscreen_) return;
  fullscreen_ = fullscreen;
  // Leaving full screen pauses a game, however it was left: the browser keeps the Escape that
  // leaves it to itself, so the game would go on under a player who meant to stop. To the
  // game it is a focus lost and found again at once (every key lets go).
  if (!fullscreen) {
    input_.Blur();
    if (vorlimba_page_has_focus() != 0) input_.Focus();
  }
}

bool WebBackend::FullscreenOffered() const {
  return vorlimba_fullscreen_offered() != 0;
}

void WebBackend::SetFullscreen(bool on) {
  vorlimba_set_fullscreen(on ? 1 : 0);
}

uint32_t WebBackend::Clock() {
  // performance.now(), whole milliseconds since the page was opened, wrapping at 2^32.
  return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now() * pace_));
}

void WebBackend::Sleep(uint32_t ms) {
  // Sleeps until the clock reads `ms` more than it did at the call, on the clock's own
  // millisecond grid, as the window does: a frame's pacing sleep ends when the frame is 50 ms
  // old by the clock, early in that millisecond, and the pump's time after it is not added to
  // the next frame.
  const double deadline = std::floor(emscripten_get_now()) + ms / pace_;
  for (;;) {
    const double now = emscripten_get_now();
    const PageWait::Step step = wait_.Next(now, deadline);
    if (step.timer_ms == 0) {
      // The last millisecond at most: the browser's timers cannot wake the page that close
      // to the moment.
      if (step.active) {
        while (emscripten_get_now() < deadline) {
        }
      }
      return;
    }
    wait_.Woke(now, step.timer_ms, vorlimba_timer(step.timer_ms));
  }
}

bool WebBackend::PaceWait(const Core& core, uint32_t ms) {
  const double earliest = std::floor(emscripten_get_now()) + ms / pace_;
  // The title waits here sixty times a second for a picture that never changes. Once a pass
  // has run that saw no new key, the next ones are its repeats until an event comes: the page
  // sleeps until then, or until a note over the title goes, and the tab costs nothing
  // meanwhile. A gamepad announces no presses, so with one about the title keeps looking.
  const std::optional<uint32_t> idle =
      presenter_.IdleWait(core, Clock(), ms, !delivered_ && !input_.pending() && !gamepads_seen_);
  if (!idle) {
    vorlimba_sleep_until(earliest);
    return false;
  }
  vorlimba_idle_until(earliest, std::floor(emscripten_get_now()) + *idle / pace_);
  return true;
}

void WebBackend::UpdateHelp() {
  // The page's card has the page's keys, the touch buttons on a touch screen, and the pad's
  // buttons once the page has heard of a pad.
  presenter_.set_help(HelpLines(KeyBindings(), HelpPlace::Page, touch_screen_, gamepads_seen_));
  if (!watched_) return;
  std::string text;
  for (const HelpLine& line : presenter_.help())
    text += line.keys + ": " + line.action + "\n";
  vorlimba_watch_help(text.data(), text.size());
}

void WebBackend::ReadGamepads() {
  if (!gamepads_seen_) {
    gamepads_seen_ = vorlimba_gamepads_seen() != 0;
    if (gamepads_seen_) UpdateHelp();
  }
  if (!gamepads_seen_ || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  std::vector<PadKeys> pads;
  const int count = emscripten_get_num_gamepads();
  for (int slot = 0; slot < count; ++slot) {
    EmscriptenGamepadEvent pad;
    if (emscripten_get_gamepad_status(slot, &pad) != EMSCRIPTEN_RESULT_SUCCESS) continue;
    if (!pad.connected) continue;
    std::array<bool, 64> buttons{};
    const auto buttons_n = static_cast<size_t>(std::clamp(pad.numButtons, 0, 64));
    for (size_t i = 0; i < buttons_n; ++i)
      buttons[i] = pad.digitalButton[i] != 0;
    const auto axes_n = static_cast<size_t>(std::clamp(pad.numAxes, 0, 64));
    pads.push_back(ReadPad(std::span<const double>(pad.axis, axes_n),
                           std::span<const bool>(buttons.data(), buttons_n)));
  }
  input_.Gamepads(pads);
}

Delivery WebBackend::DeliverEvents(Keyboard& keys) {
  ReadGamepads();
  delivered_ = input_.Deliver(keys);
  return Delivery{};  // a page is closed with its tab, and the game ends with it
}

std::optional<WindowPixels> WebBackend::Pixels(bool& fresh) {
  fresh = !drawn_;
  return WindowPixels{pixels_.data(), kPlayfieldSize, kPlayfieldSize,
                      static_cast<size_t>(kPlayfieldSize) * sizeof(uint32_t)};
}

bool WebBackend::Send(const WindowPixels&, const Viewport&, RowSpan rows, bool, Sent what) {
  if (rows.empty()) return true;
  // Only the rows that changed go to the canvas: the browser then redraws only that part of
  // the page.
  const size_t first = static_cast<size_t>(rows.first) * kPlayfieldSize;
  const size_t last = static_cast<size_t>(rows.last) * kPlayfieldSize;
  for (size_t i = first; i < last; ++i) {
    const uint32_t pixel = pixels_[i];
    rgba_[i * 4 + 0] = static_cast<uint8_t>(pixel >> 16);
    rgba_[i * 4 + 1] = static_cast<uint8_t>(pixel >> 8);
    rgba_[i * 4 + 2] = static_cast<uint8_t>(pixel);
  }
  const int height = rows.last - rows.first;
  if (what == Sent::Frame) {
    vorlimba_put_frame(rgba_.data(), 0, rows.first, kPlayfieldSize, height,
                       static_cast<uint32_t>(presenter_.frame_iteration()));
  } else {
    vorlimba_put_picture(rgba_.data(), 0, rows.first, kPlayfieldSize, height);
  }
  drawn_ = true;
  return true;
}

void WebBackend::ShowOverlay(const Core& core) {
  // The canvas holds the playfield at factor 1, and the page scales it, sharp: the cards are
  // drawn over the frame at that size, as are the notes.
  card_ = core.overlay().card;
  PresentedBackend::ShowOverlay(core);
}

Delivery WebBackend::WaitEvents(Keyboard& keys, uint32_t ms) {
  // A paused game sleeps until the page hears of something; a gamepad, which announces no
  // presses, is looked at sixty times a second.
  const double now = std::floor(emscripten_get_now());
  uint32_t wait = ms;
  if (gamepads_seen_) wait = std::min<uint32_t>(wait, 16);
  if (wait > 0 && !input_.pending()) {
    vorlimba_idle_until(now, wait == kNoTimeout ? now + 1e12 : now + wait / pace_);
  }
  return DeliverEvents(keys);
}

void WebBackend::Present(const Core& core) {
  PresentedBackend::Present(core);
  if (watched_) vorlimba_watch_frame(static_cast<uint32_t>(core.iteration()));
}

}  // namespace vorlimba
